#!/usr/bin/env python3
"""Prepares a GnuCash book for an OFX import and checks what GnuCash booked.

    check_gnucash_ofx.py book OFX CSV ENCODING BOOK
    check_gnucash_ofx.py check BOOK OFX CSV ENCODING [--same-as BOOK]

OFX is a file of qmxexport, CSV the CSV written in the same run with -d iso,
ENCODING the CSV's character set (cp1252 or utf-8).

`book` writes an uncompressed GnuCash XML book holding one bank account per
statement of the OFX file, named as the CSV names the account and kept in the
currency the CSV gives it, whose online ID is the one GnuCash's OFX import
looks for (libofx's account ID: the BANKID, two blanks, the ACCTID). GnuCash
then books each statement into its account without asking.

`check` reads the book GnuCash saved (gzip-compressed or not) and compares,
account by account, every split with the CSV's rows: the account's currency,
each transaction's currency, date, amount, description (the OFX NAME: the
payee, cut to 32 characters), number (the check number) and the online ID
that GnuCash keeps from the FITID against a second import; then each
account's balance against the sum of the CSV's amounts. With --same-as the
book must hold exactly the transactions of the other book (a second import
of the same file adds and changes nothing). Prints a line per account, each
fault, and exits 1 on any.
"""
import csv
import gzip
import sys
import uuid
import xml.etree.ElementTree as ET
from decimal import Decimal
from fractions import Fraction
from xml.sax.saxutils import escape

from check_ofx import clean, cut, parse_ofx, signed_amount, statement_rows

NS = {
    "gnc": "http://www.gnucash.org/XML/gnc",
    "act": "http://www.gnucash.org/XML/act",
    "book": "http://www.gnucash.org/XML/book",
    "cd": "http://www.gnucash.org/XML/cd",
    "cmdty": "http://www.gnucash.org/XML/cmdty",
    "slot": "http://www.gnucash.org/XML/slot",
    "trn": "http://www.gnucash.org/XML/trn",
    "split": "http://www.gnucash.org/XML/split",
    "ts": "http://www.gnucash.org/XML/ts",
}

faults = []


def fault(text):
    faults.append(text)


def read_inputs(ofx_path, csv_path, encoding):
    """The OFX file's statements, each paired with its CSV rows."""
    with open(ofx_path, "rb") as f:
        statements = parse_ofx(f.read(), encoding == "utf-8")
    with open(csv_path, encoding=encoding, newline="") as f:
        groups = statement_rows(list(csv.reader(f)))
    if len(groups) != len(statements):
        sys.exit(f"{ofx_path}: {len(statements)} statements for {len(groups)} CSV accounts")
    return list(zip(statements, groups))


def online_id(statement):
    return f"{statement['BANKID']}  {statement['ACCTID']}"


def write_book(pairs, path):
    """A book with a root and one bank account per statement."""
    root = uuid.uuid4().hex
    currencies = sorted({rows[0][9] for _, rows in pairs})
    lines = [
        '<?xml version="1.0" encoding="utf-8" ?>',
        "<gnc-v2 " + " ".join(f'xmlns:{k}="{v}"' for k, v in NS.items()) + ">",
        '<gnc:count-data cd:type="book">1</gnc:count-data>',
        '<gnc:book version="2.0.0">',
        f'<book:id type="guid">{uuid.uuid4().hex}</book:id>',
        f'<gnc:count-data cd:type="commodity">{len(currencies)}</gnc:count-data>',
        f'<gnc:count-data cd:type="account">{len(pairs) + 1}</gnc:count-data>',
    ]
    for code in currencies:
        lines.append(
            '<gnc:commodity version="2.0.0"><cmdty:space>CURRENCY</cmdty:space>'
            f"<cmdty:id>{escape(code)}</cmdty:id><cmdty:get_quotes/>"
            "<cmdty:quote_source>currency</cmdty:quote_source><cmdty:quote_tz/>"
            "</gnc:commodity>"
        )
    lines.append(
        '<gnc:account version="2.0.0"><act:name>Root Account</act:name>'
        f'<act:id type="guid">{root}</act:id><act:type>ROOT</act:type></gnc:account>'
    )
    for statement, rows in pairs:
        code, decimals = rows[0][9], len(rows[0][8].partition(".")[2])
        lines.append(
            f'<gnc:account version="2.0.0"><act:name>{escape(rows[0][2])}</act:name>'
            f'<act:id type="guid">{uuid.uuid4().hex}</act:id><act:type>BANK</act:type>'
            "<act:commodity><cmdty:space>CURRENCY</cmdty:space>"
            f"<cmdty:id>{escape(code)}</cmdty:id></act:commodity>"
            f"<act:commodity-scu>{10 ** decimals}</act:commodity-scu>"
            "<act:slots><slot><slot:key>online_id</slot:key>"
            f'<slot:value type="string">{escape(online_id(statement))}</slot:value>'
            f'</slot></act:slots><act:parent type="guid">{root}</act:parent></gnc:account>'
        )
    lines += ["</gnc:book>", "</gnc-v2>", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def slot(element, key):
    """The value of the slot KEY among ELEMENT's slots (None: no slots)."""
    for entry in [] if element is None else element.findall("slot", NS):
        if entry.findtext("slot:key", None, NS) == key:
            return entry.findtext("slot:value", None, NS)
    return None


def amount(text):
    return Decimal(Fraction(text).numerator) / Decimal(Fraction(text).denominator)


def read_book(path):
    """Accounts by name and every transaction, as the saved book holds them."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw[:2] == b"\x1f\x8b":
        raw = gzip.decompress(raw)
    book = ET.fromstring(raw).find("gnc:book", NS)
    names, accounts = {}, {}
    for account in book.findall("gnc:account", NS):
        guid = account.findtext("act:id", None, NS)
        names[guid] = account.findtext("act:name", "", NS)
        accounts[names[guid]] = {
            "guid": guid,
            "currency": account.findtext("act:commodity/cmdty:id", None, NS),
            "online_id": slot(account.find("act:slots", NS), "online_id"),
            "splits": [],
        }
    transactions = []
    for transaction in book.findall("gnc:transaction", NS):
        fields = {
            "guid": transaction.findtext("trn:id", None, NS),
            "currency": transaction.findtext("trn:currency/cmdty:id", None, NS),
            "date": transaction.findtext("trn:date-posted/ts:date", "", NS)[:10],
            "description": transaction.findtext("trn:description", "", NS),
            "num": transaction.findtext("trn:num", "", NS),
        }
        splits = []
        for split in transaction.findall("trn:splits/trn:split", NS):
            account = names.get(split.findtext("split:account", None, NS))
            entry = dict(fields)
            entry.update(
                account=account,
                value=amount(split.findtext("split:value", "0", NS)),
                quantity=amount(split.findtext("split:quantity", "0", NS)),
                online_id=slot(split.find("split:slots", NS), "online_id"),
            )
            splits.append(entry)
            if account in accounts:
                accounts[account]["splits"].append(entry)
        transactions.append(
            (fields["guid"], tuple(sorted((s["account"], s["quantity"]) for s in splits)))
        )
    return accounts, sorted(transactions)


def check(book_path, pairs, same_as):
    accounts, transactions = read_book(book_path)
    booked = 0
    for statement, rows in pairs:
        name, code = rows[0][2], rows[0][9]
        account = accounts.get(name)
        if account is None:
            fault(f"{name}: no such account in the book")
            continue
        if account["currency"] != code:
            fault(f"{name}: account in {account['currency']}, the CSV says {code}")
        want = sorted(
            (
                row[0],
                signed_amount(row),
                cut(clean(row[3]), 32).strip(),
                cut(clean(row[10]), 12).strip(),
            )
            for row in rows
        )
        splits = account["splits"]
        got = sorted((s["date"], s["quantity"], s["description"].strip(), s["num"].strip()) for s in splits)
        for entry in sorted(set(want) | set(got)):
            if want.count(entry) != got.count(entry):
                fault(
                    f"{name}: {entry} is in the CSV {want.count(entry)} times, "
                    f"booked {got.count(entry)} times"
                )
        for split in splits:
            if split["currency"] != code or split["value"] != split["quantity"]:
                fault(
                    f"{name}: {split['date']} {split['quantity']} booked in "
                    f"{split['currency']} (value {split['value']})"
                )
        fitids = sorted(t["FITID"] for t in statement["transactions"])
        if sorted(str(s["online_id"]) for s in splits) != fitids:
            fault(f"{name}: the splits' online IDs are not the statement's FITIDs")
        balance = sum((s["quantity"] for s in splits), Decimal(0))
        total = sum((signed_amount(row) for row in rows), Decimal(0))
        if balance != total:
            fault(f"{name}: balance {balance}, the CSV's amounts sum to {total}")
        booked += len(splits)
        decimals = len(rows[0][8].partition(".")[2])
        print(f"  {name}: {len(splits)} transactions in {account['currency']}, balance {balance:.{decimals}f}")
    if len(transactions) != booked:
        fault(f"the book holds {len(transactions)} transactions, {booked} in the statements' accounts")
    if same_as is not None and read_book(same_as)[1] != transactions:
        fault(f"the book's transactions differ from those of {same_as}")


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "book":
        ofx_path, csv_path, encoding, book_path = args
        write_book(read_inputs(ofx_path, csv_path, encoding), book_path)
        return 0
    book_path, ofx_path, csv_path, encoding = args[:4]
    same_as = args[5] if args[4:5] == ["--same-as"] else None
    check(book_path, read_inputs(ofx_path, csv_path, encoding), same_as)
    for text in faults:
        print(f"{book_path}: {text}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
