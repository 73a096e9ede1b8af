#!/usr/bin/env python3
"""Checks a journal that qmxexport wrote against the CSV of the same run.

  check_journal.py JOURNAL CSV [--cp1252]

The CSV is written with -d iso (and without -D), in UTF-8 with -u or in
Windows-1252 without (--cp1252). Checks, with the real programs:
- `hledger check -s` passes (balanced, assertions hold, everything declared);
- every CSV row whose amount an importer can book is one posting of
  `hledger print -O csv` on its account, with its date, signed amount,
  status and payee (the description, or for the second half of a transfer
  the comment naming its payee), and no posting is left over;
- `hledger balance` of each account equals the sum of its CSV amounts;
- every transfer (a transaction of two asset postings) has two postings;
- `ledger -f JOURNAL balance` reads it without an error or a warning;
- with one amount changed, and with a changed pair that still balances,
  `hledger check` fails: the second by a balance assertion.
"""
import csv
import io
import json
import re
import subprocess
import sys
from collections import defaultdict
from decimal import Decimal

FULLWIDTH = {":": "\uff1a", ";": "\uff1b", "(": "\uff08", "*": "\uff0a", "!": "\uff01"}


def plain(text, collapse):
    out = []
    for c in text:
        if ord(c) < 0x20 or ord(c) == 0x7F:
            c = " "
        if c == " " and (not out or (collapse and out[-1] == " ")):
            continue
        out.append(c)
    return "".join(out).rstrip(" ")


def account_name(name):
    safe = plain(name, True).replace(":", FULLWIDTH[":"])
    return "assets:" + (safe or "(no name)")


def description(payee):
    line = plain(payee, False).replace(";", FULLWIDTH[";"])
    if line[:1] in ("(", "*", "!"):
        line = FULLWIDTH[line[0]] + line[1:]
    return line


def bookable(amount):
    return re.fullmatch(r"-?\d{1,14}(\.\d+)?", amount) is not None


def run(args, journal):
    result = subprocess.run(args, capture_output=True, text=True)
    return result.returncode, result.stdout, result.stderr


def fail(message):
    print("check_journal: " + message, file=sys.stderr)
    sys.exit(1)


def number(text):
    return Decimal(text.replace(",", ""))


def main():
    journal, csv_path = sys.argv[1], sys.argv[2]
    encoding = "cp1252" if "--cp1252" in sys.argv[3:] else "utf-8"
    with open(csv_path, encoding=encoding, newline="") as f:
        rows = [r for r in csv.reader(f)]
    if rows and rows[0][0] == "Date":
        rows = rows[1:]

    status, out, err = run(["hledger", "-f", journal, "check", "-s"], journal)
    if status != 0:
        fail(journal + ": hledger check -s failed:\n" + err)

    status, out, err = run(["hledger", "-f", journal, "print", "-O", "csv"], journal)
    if status != 0:
        fail(journal + ": hledger print failed:\n" + err)
    postings = list(csv.DictReader(io.StringIO(out)))
    by_transaction = defaultdict(list)
    for p in postings:
        by_transaction[p["txnidx"]].append(p)
    for index, group in by_transaction.items():
        assets = [p for p in group if p["account"].startswith("assets:")]
        if len(group) != 2:
            fail("transaction %s has %d postings" % (index, len(group)))
        if len(assets) == 2 and group[0]["commodity"] == group[1]["commodity"]:
            if number(group[0]["amount"]) != -number(group[1]["amount"]):
                fail("transfer %s does not balance" % index)

    # Every bookable CSV row is one asset posting, matched by account, date,
    # amount, status and payee.
    unused = [p for p in postings if p["account"].startswith("assets:")]
    sums = defaultdict(Decimal)
    for row in rows:
        account, payee = row[2], row[3]
        amount = row[8]
        if not bookable(amount):
            continue
        signed = -Decimal(amount) if row[4] == "Debit" else Decimal(amount)
        name = account_name(account)
        sums[(name, plain(row[9], False) or "???")] += signed
        mark = "*" if row[15] else "!" if row[14] else ""
        wanted = description(payee)
        found = None
        for p in unused:
            if (p["account"] != name or p["date"] != row[0] or number(p["amount"]) != signed
                    or (p["posting-status"] or p["status"]) != mark):
                continue
            if p["description"] == wanted:
                found = p
                break
            if found is None and ("payee " + plain(payee, False)) in p["comment"]:
                found = p
        if found is None:
            fail("no posting for the CSV row %r" % row)
        unused.remove(found)
    if unused:
        fail("postings without a CSV row: %r" % unused[:3])

    status, out, err = run(["hledger", "-f", journal, "balance", "assets", "--flat", "-N",
                            "-O", "json"], journal)
    if status != 0:
        fail("hledger balance failed:\n" + err)
    report = json.loads(out)
    balances = {}
    for item in report[0]:
        for amount in item[3]:
            q = amount["aquantity"]
            value = Decimal(q["decimalMantissa"]).scaleb(-q["decimalPlaces"])
            symbol = amount["acommodity"]
            # Amounts with a price come apart from those without.
            balances[(item[0], symbol)] = balances.get((item[0], symbol), Decimal(0)) + value
    for (name, code), total in sums.items():
        code = code.replace('"', "'")
        if balances.get((name, code), Decimal(0)) != total:
            fail("balance of %s %s: hledger %s, CSV %s" %
                 (name, code, balances.get((name, code)), total))
    for key, value in balances.items():
        if value != 0 and key not in sums:
            fail("hledger has a balance the CSV lacks: %r" % (key,))

    status, out, err = run(["ledger", "-f", journal, "balance"], journal)
    if status != 0 or err.strip():
        fail(journal + ": ledger could not read it:\n" + err)

    with open(journal, encoding="utf-8") as f:
        text = f.read()
    # One amount changed by hand: the first posting's amount gains one unit.
    amount_line = re.compile(r"^(    (?:[*!] )?\S.*?  )(-?\d+)(\.\d+)?( .*)$", re.M)
    lines = list(amount_line.finditer(text))
    if lines:
        first = lines[0]
        changed = (text[:first.start(2)] + str(int(first.group(2)) + 1) + text[first.end(2):])
        with open(journal + ".changed", "w", encoding="utf-8") as f:
            f.write(changed)
        status, out, err = run(["hledger", "-f", journal + ".changed", "check"], journal)
        if status == 0:
            fail("a journal with one amount changed passes hledger check")
        # Both postings of a transaction against a category changed, so that
        # it still balances: only the balance assertion can catch it.
        for a, b in zip(lines, lines[1:]):
            if (not a.group(1).lstrip().startswith("assets:")
                    or b.group(1).lstrip().startswith("assets:")
                    or text[a.end():b.start()].strip() != ""):
                continue
            changed = (text[:a.start(2)] + str(int(a.group(2)) + 1) + text[a.end(2):b.start(2)] +
                       str(int(b.group(2)) - 1) + text[b.end(2):])
            with open(journal + ".changed", "w", encoding="utf-8") as f:
                f.write(changed)
            status, out, err = run(["hledger", "-f", journal + ".changed", "check"], journal)
            if status == 0 or "balance assertion" not in err:
                fail("a balanced change passes hledger check:\n" + err)
            break
    print("check_journal: %s: %d rows, %d postings, balances and assertions hold" %
          (journal, len(rows), len(postings)))


main()
