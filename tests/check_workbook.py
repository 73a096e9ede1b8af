#!/usr/bin/python3
"""Reads a workbook of qmxexport with openpyxl and checks every cell against
the CSV that the same run wrote: the header row, the frozen pane and the
autofilter; dates and times as date cells shown in the run's notation (or
the CSV's text where it is no calendar date or time); amounts and exchange
rates as numbers equal to the CSV's texts, amounts with the currency's
decimals; every other field a text equal to the CSV's, byte for byte after
the character conversion (control characters but the tab are blanks in the
sheet); no formula anywhere; each amount column's sum
equal to the sum of the CSV's texts to the cent (for totals below 10^13,
which a spreadsheet's numbers hold to the cent).

Usage: check_workbook.py BOOK.xlsx RUN.csv [--csv-encoding cp1252]
       [--decimal ,] [--date-format dd.mm.yyyy] [--time-separator .]
"""
import argparse
import csv
import datetime
import decimal
import io
import sys

import openpyxl

COLUMNS = ["Date", "Time", "Account", "Payee", "Debit/Credit", "Amount", "Currency",
           "Exchange rate", "Account amount", "Account currency", "Check number", "Category",
           "Transfer account", "Tax", "Cleared", "Reconciled", "Memo"]
DATE, TIME, AMOUNT, RATE, ACCOUNT_AMOUNT = 0, 1, 5, 7, 8


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("book")
    parser.add_argument("csv")
    parser.add_argument("--csv-encoding", default="utf-8")
    parser.add_argument("--decimal", default=".")
    parser.add_argument("--date-format", default="mm/dd/yyyy",
                        help="the run's notation, as the sheet's format code without escapes")
    parser.add_argument("--time-separator", default=":")
    args = parser.parse_args()

    with open(args.csv, "rb") as f:
        text = f.read().decode(args.csv_encoding)
    rows = list(csv.reader(io.StringIO(text, newline="")))
    book = openpyxl.load_workbook(args.book)
    problems = []

    def fail(where, what):
        problems.append(f"{where}: {what}")

    if book.sheetnames != ["Transactions"]:
        fail("workbook", f"sheets {book.sheetnames}")
    sheet = book["Transactions"]
    if sheet.freeze_panes != "A2":
        fail("sheet", f"frozen at {sheet.freeze_panes}")
    if sheet.auto_filter.ref != f"A1:Q{len(rows) + 1}":
        fail("sheet", f"autofilter {sheet.auto_filter.ref} for {len(rows)} rows")
    if sheet.max_row != len(rows) + 1 and rows:
        fail("sheet", f"{sheet.max_row} rows for {len(rows)} CSV lines")
    header = [cell.value for cell in sheet[1]]
    if header != COLUMNS:
        fail("header", header)
    if not all(cell.font.b for cell in sheet[1]):
        fail("header", "not bold")

    # The format codes of the sheet, escapes left out.
    date_format = args.date_format
    time_format = f"hh{args.time_separator}mm"

    def unescaped(code):
        return code.replace("\\", "").replace('"', "")

    def shown_date(value):
        d = value.date()
        return (date_format.replace("yyyy", f"{d.year:04d}").replace("yy", f"{d.year % 100:02d}")
                .replace("mm", f"{d.month:02d}").replace("dd", f"{d.day:02d}"))

    sums = {AMOUNT: [decimal.Decimal(0), 0.0], ACCOUNT_AMOUNT: [decimal.Decimal(0), 0.0]}
    for number, fields in enumerate(rows, start=2):
        cells = sheet[number]
        if len(fields) != 17:
            fail(f"line {number - 1}", f"{len(fields)} fields")
            continue
        for column, (field, cell) in enumerate(zip(fields, cells)):
            where = f"{cell.coordinate}"
            value = cell.value
            if cell.data_type == "f":
                fail(where, f"a formula {value!r}")
                continue
            if column == DATE and isinstance(value, datetime.datetime):
                if unescaped(cell.number_format) != date_format:
                    fail(where, f"date format {cell.number_format}")
                if shown_date(value) != field:
                    fail(where, f"date {value} shown as {shown_date(value)}, the CSV says {field}")
                continue
            if column == TIME and isinstance(value, datetime.time):
                if unescaped(cell.number_format) != time_format:
                    fail(where, f"time format {cell.number_format}")
                shown = f"{value.hour:02d}{args.time_separator}{value.minute:02d}"
                if shown != field or value.second != 0:
                    fail(where, f"time {value}, the CSV says {field}")
                continue
            if column in (AMOUNT, ACCOUNT_AMOUNT, RATE) and cell.data_type == "n" and value is not None:
                plain = field.replace(args.decimal, ".")
                try:
                    exact = decimal.Decimal(plain)
                except decimal.InvalidOperation:
                    fail(where, f"number {value}, the CSV says {field}")
                    continue
                if float(plain) != value:
                    fail(where, f"number {value!r}, the CSV says {field}")
                if column != RATE:
                    places = len(plain.split(".")[1]) if "." in plain else 0
                    expected = "0.00;\\-0.00" if places == 2 else "0;\\-0"
                    if cell.number_format != expected or places not in (0, 2):
                        fail(where, f"format {cell.number_format} for {field}")
                    sums[column][0] += exact
                    sums[column][1] += value
                continue
            # Everything else is text, and equal to the CSV's field.
            if field == "":
                if value is not None:
                    fail(where, f"{value!r} where the CSV is empty")
                continue
            field = "".join(" " if ord(c) < 0x20 and c != "\t" else c for c in field)
            if cell.data_type != "s" or value != field:
                fail(where, f"{cell.data_type} {value!r}, the CSV says {field!r}")
    # A spreadsheet adds in binary floating point, which keeps the cents of
    # totals below 10^13.
    for column, (exact, total) in sums.items():
        if abs(exact) < 10**13 and abs(decimal.Decimal(total) - exact) >= decimal.Decimal("0.005"):
            fail(COLUMNS[column], f"column sum {total!r}, the CSV's texts sum to {exact}")

    for problem in problems[:40]:
        print(f"check_workbook: {args.book}: {problem}", file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"check_workbook: {args.book}: {len(rows)} rows, every cell as the CSV says")


if __name__ == "__main__":
    main()
