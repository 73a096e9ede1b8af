#!/usr/bin/python3
"""Compares the CSV that a spreadsheet program (LibreOffice, Gnumeric's
ssconvert) made of a qmxexport workbook, its cells as shown, with the CSV
that the same qmxexport run wrote: the header row, then every field as the
sheet shows it. Dates, times and texts must come out as qmxexport's CSV has
them (control characters but the tab as blanks); amounts as its texts with
the locale's decimal symbol; exchange rates as the same number.

Usage: compare_converted.py CONVERTED.csv RUN.csv BOOK.xlsx --separator ';'
       [--decimal ,] [--csv-encoding cp1252] [--run-decimal ,]
(openpyxl tells from BOOK.xlsx which cells are numbers.)
"""
import argparse
import csv
import io
import sys

import openpyxl

AMOUNT_COLUMNS = (5, 8)
RATE_COLUMN = 7
HEADER = ["Date", "Time", "Account", "Payee", "Debit/Credit", "Amount", "Currency",
          "Exchange rate", "Account amount", "Account currency", "Check number", "Category",
          "Transfer account", "Tax", "Cleared", "Reconciled", "Memo"]


def number(text, decimal):
    try:
        return float(text.replace(decimal, "."))
    except ValueError:
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("converted")
    parser.add_argument("csv")
    parser.add_argument("book")
    parser.add_argument("--separator", default=",")
    parser.add_argument("--decimal", default=".", help="the converting locale's decimal symbol")
    parser.add_argument("--csv-encoding", default="utf-8")
    parser.add_argument("--run-decimal", default=".", help="qmxexport's -D")
    args = parser.parse_args()

    with open(args.converted, encoding="utf-8", newline="") as f:
        converted = list(csv.reader(f, delimiter=args.separator))
    with open(args.csv, "rb") as f:
        expected = list(csv.reader(io.StringIO(f.read().decode(args.csv_encoding), newline="")))
    sheet = openpyxl.load_workbook(args.book)["Transactions"]
    problems = []
    if not converted or converted[0] != HEADER:
        problems.append(f"header {converted[:1]}")
    rows = converted[1:]
    if len(rows) != len(expected):
        problems.append(f"{len(rows)} rows, the CSV has {len(expected)}")
    for line, (got, want) in enumerate(zip(rows, expected), start=2):
        if len(got) != len(want):
            problems.append(f"line {line}: {len(got)} fields")
            continue
        for column, (shown, field) in enumerate(zip(got, want)):
            value = number(field, args.run_decimal)
            is_number = sheet.cell(row=line, column=column + 1).data_type == "n" and value is not None
            if column in AMOUNT_COLUMNS and is_number:
                field = field.replace(args.run_decimal, args.decimal)
            elif column == RATE_COLUMN and is_number:
                if number(shown, args.decimal) != value:
                    problems.append(f"line {line} {HEADER[column]}: {shown!r}, the CSV says {field!r}")
                continue
            else:
                field = "".join(" " if ord(c) < 0x20 and c != "\t" else c for c in field)
            if shown != field:
                problems.append(f"line {line} {HEADER[column]}: {shown!r}, the CSV says {field!r}")
    for problem in problems[:40]:
        print(f"compare_converted: {args.converted}: {problem}", file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"compare_converted: {args.converted}: {len(rows)} rows as the sheet says")


if __name__ == "__main__":
    main()
