#!/usr/bin/env python3
"""Checks an OFX or QFX file of qmxexport against the CSV of the same run.

    check_ofx.py OFX CSV DUMP ENCODING [--transfers]

OFX is the file, CSV the CSV written in the same run with -d iso, DUMP what
libofx's ofxdump printed for the file (standard output), ENCODING the CSV's
character set (cp1252 or utf-8). Checked here, because ofxdump lets them
through: the header says what the bytes are, allowed values and lengths,
FITIDs unique in each statement, LEDGERBAL the sum of the statement's
amounts dated its last day; and every value ofxdump printed (account,
currency, each transaction's date, amount, type, FITID, name, memo, check
number) against the CSV's row. Prints each fault; exit status 1 on any.
"""
import csv
import datetime
import re
import sys
from decimal import Decimal

LIMITS = {"BANKID": 9, "ACCTID": 22, "FITID": 255, "NAME": 32, "MEMO": 255, "CHECKNUM": 12}
TYPES = {"CREDIT", "DEBIT", "CHECK", "XFER"}
ACCOUNT_TYPES = {"CHECKING", "SAVINGS", "MONEYMRKT", "CREDITLINE", "CD"}

faults = []


def fault(text):
    faults.append(text)


def unescape(value):
    return value.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&")


def clean(text):
    """A text as an OFX value carries it: control characters as blanks."""
    return "".join(" " if ord(c) < 0x20 or ord(c) == 0x7F else c for c in text)


def parse_ofx(raw, utf8):
    """The statements of the file: header checked, elements read."""
    head, _, body = raw.partition(b"\n\n")
    header = dict(line.split(":", 1) for line in head.decode("ascii").splitlines())
    want = ("UTF-8", "NONE") if utf8 else ("USASCII", "1252")
    if (header.get("ENCODING"), header.get("CHARSET")) != want:
        fault(f"header says {header.get('ENCODING')}/{header.get('CHARSET')}, want {want}")
    if any(b < 0x20 and b not in (0x0A, 0x0D) or b == 0x7F for b in body):
        fault("a control character in the body")
    text = body.decode("utf-8" if utf8 else "cp1252", errors="replace")
    statements = []
    statement = transaction = None
    in_balance = False
    for line in text.splitlines():
        match = re.fullmatch(r"<([A-Z0-9.]+)>(.*)", line)
        if not match:
            if line.startswith("</"):
                tag = line[2:-1]
                if tag == "STMTTRN":
                    statement["transactions"].append(transaction)
                    transaction = None
                elif tag == "LEDGERBAL":
                    in_balance = False
            else:
                fault(f"a line that is no element: {line!r}")
            continue
        tag, value = match.group(1), unescape(match.group(2))
        if tag in LIMITS and len(value) > LIMITS[tag]:
            fault(f"{tag} longer than {LIMITS[tag]}: {value!r}")
        if tag == "STMTRS":
            statement = {"transactions": []}
            statements.append(statement)
        elif tag == "STMTTRN":
            transaction = {}
        elif tag == "LEDGERBAL":
            in_balance = True
        elif transaction is not None:
            transaction[tag] = value
        elif in_balance:
            statement[tag] = value
        elif statement is not None:
            statement[tag] = value
    return statements


def parse_dump(text):
    """Accounts and transactions as ofxdump printed them."""
    accounts, transactions = {}, []
    for block in re.split(r"\n(?=ofx_proc_)", text):
        fields = {}
        for line in block.splitlines()[1:]:
            key, sep, value = line.strip().partition(": ")
            if sep:
                fields[key.strip()] = value
        if block.startswith("ofx_proc_account"):
            accounts[fields["Account ID"]] = fields
        elif block.startswith("ofx_proc_transaction"):
            transactions.append(fields)
    return accounts, transactions


def cut(text, limit):
    return text[:limit]


def statement_rows(rows):
    """The CSV's rows (written with -d iso) by account, in the order the
    accounts first appear: the order of the OFX file's statements. Rows the
    OFX leaves out (no calendar date, an amount an importer cannot book)
    are left out here too."""
    groups = {}
    for row in rows:
        date, amount = row[0], row[8]
        if not re.fullmatch(r"-?\d{1,14}(\.\d\d)?", amount):
            continue
        try:
            datetime.date(int(date[0:4]), int(date[5:7]), int(date[8:10]))
        except ValueError:
            continue
        groups.setdefault(row[2], []).append(row)
    return list(groups.values())


def signed_amount(row):
    """The CSV row's amount in the account's currency, negative for a debit
    (a debit of nothing is 0.00, never -0.00)."""
    amount = Decimal(row[8]) * (-1 if row[4] == "Debit" else 1)
    return abs(amount) if amount == 0 else amount


def main():
    ofx_path, csv_path, dump_path, encoding = sys.argv[1:5]
    transfers = "--transfers" in sys.argv[5:]
    utf8 = encoding == "utf-8"
    with open(ofx_path, "rb") as f:
        statements = parse_ofx(f.read(), utf8)
    with open(csv_path, encoding=encoding, newline="") as f:
        rows = [row for row in csv.reader(f)]
    with open(dump_path, encoding="utf-8", errors="replace") as f:
        accounts, dumped = parse_dump(f.read())

    expected = statement_rows(rows)
    if len(expected) != len(statements):
        fault(f"{len(statements)} statements for {len(expected)} accounts")

    dumped_at = 0
    for statement, group in zip(statements, expected):
        account = statement.get("ACCTID", "")
        if statement.get("ACCTTYPE") not in ACCOUNT_TYPES:
            fault(f"{account}: ACCTTYPE {statement.get('ACCTTYPE')}")
        code = group[0][9]
        want_currency = code.upper() if re.fullmatch(r"[A-Za-z]{3}", code) else "XXX"
        if statement.get("CURDEF") != want_currency and statement.get("CURDEF") != "XXX":
            fault(f"{account}: CURDEF {statement.get('CURDEF')} for {code}")
        dumped_account = accounts.get(f"{statement.get('BANKID')}  {account}")
        if dumped_account is None:
            fault(f"{account}: not read by ofxdump")
        elif dumped_account.get("Default Currency") != statement.get("CURDEF"):
            fault(f"{account}: ofxdump read the currency {dumped_account.get('Default Currency')}")
        transactions = statement["transactions"]
        if len(transactions) != len(group):
            fault(f"{account}: {len(transactions)} transactions for {len(group)} CSV rows")
        fitids = [t.get("FITID") for t in transactions]
        if len(set(fitids)) != len(fitids):
            fault(f"{account}: FITIDs repeat")
        total = sum(Decimal(t["TRNAMT"]) for t in transactions)
        if Decimal(statement.get("BALAMT", "nan")) != total:
            fault(f"{account}: LEDGERBAL {statement.get('BALAMT')}, sum {total}")
        dates = [t["DTPOSTED"] for t in transactions]
        if statement.get("DTASOF") != max(dates) or statement.get("DTEND") != max(dates):
            fault(f"{account}: DTASOF/DTEND {statement.get('DTASOF')} for {max(dates)}")
        if statement.get("DTSTART") != min(dates):
            fault(f"{account}: DTSTART {statement.get('DTSTART')} for {min(dates)}")
        for transaction, row in zip(transactions, group):
            where = f"{account} {transaction.get('FITID')}"
            dump = dumped[dumped_at] if dumped_at < len(dumped) else {}
            dumped_at += 1
            amount = signed_amount(row)
            decimals = len(row[8].partition(".")[2])
            if transaction["TRNAMT"] != f"{amount:.{decimals}f}":
                fault(f"{where}: TRNAMT {transaction['TRNAMT']} for {row[4]} {row[8]}")
            if transaction["DTPOSTED"] != row[0].replace("-", ""):
                fault(f"{where}: DTPOSTED {transaction['DTPOSTED']} for {row[0]}")
            kind = transaction.get("TRNTYPE")
            if kind not in TYPES:
                fault(f"{where}: TRNTYPE {kind}")
            if (kind == "CREDIT" and amount < 0) or (kind in ("DEBIT", "CHECK") and amount > 0):
                fault(f"{where}: TRNTYPE {kind} for {amount}")
            if kind == "XFER" and not transfers:
                fault(f"{where}: XFER without -t")
            if kind == "CHECK" and not row[10].strip():
                fault(f"{where}: CHECK without a check number")
            payee = clean(row[3])
            if transaction.get("NAME", "") != cut(payee, 32) and payee.strip():
                fault(f"{where}: NAME {transaction.get('NAME')!r} for {payee!r}")
            memo = transaction.get("MEMO", "")
            for part in (clean(row[16]),) + ((payee,) if len(payee) > 32 else ()):
                if part.strip() and cut(part, 40) not in memo:
                    fault(f"{where}: MEMO {memo!r} lacks {part!r}")
            if row[6] != row[9] and f" {row[6]} at " not in memo:
                fault(f"{where}: MEMO {memo!r} lacks the amount in {row[6]}")
            check = clean(row[10])
            if check.strip() and transaction.get("CHECKNUM") != cut(check, 12):
                fault(f"{where}: CHECKNUM {transaction.get('CHECKNUM')!r} for {check!r}")
            # What ofxdump read, value by value.
            if dump.get("Financial institution's ID for this transaction") != transaction["FITID"]:
                fault(f"{where}: ofxdump read the FITID of another transaction: {dump}")
                continue
            if Decimal(dump.get("Total money amount", "nan")) != amount:
                fault(f"{where}: ofxdump read the amount {dump.get('Total money amount')}")
            if not dump.get("Transaction type", "").startswith(kind + ":"):
                fault(f"{where}: ofxdump read the type {dump.get('Transaction type')}")
            if dump.get("Account ID") != f"{statement.get('BANKID')}  {account}":
                fault(f"{where}: ofxdump read the account {dump.get('Account ID')}")
            posted = dump.get("Date posted", "")
            day = datetime.date(int(row[0][0:4]), int(row[0][5:7]), int(row[0][8:10]))
            if not re.search(rf"{day.strftime('%b')} +{day.day} \d\d:\d\d:\d\d {day.year}", posted):
                fault(f"{where}: ofxdump read the date {posted} for {row[0]}")
            for key, value in (
                ("Name of payee or transaction description", transaction.get("NAME")),
                ("Extra transaction information (memo)", transaction.get("MEMO")),
                ("Check number", transaction.get("CHECKNUM")),
            ):
                if value is not None and dump.get(key, "").strip() != value.strip():
                    fault(f"{where}: ofxdump read {key} {dump.get(key)!r} for {value!r}")
    if dumped_at != len(dumped):
        fault(f"ofxdump read {len(dumped)} transactions, the file holds {dumped_at}")
    for text in faults:
        print(f"{ofx_path}: {text}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
