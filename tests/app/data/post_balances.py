#!/usr/bin/python3
"""Posts a few documents into a balance table of the demo tree, as the accounting program
would between two refreshes: for store STORE, a few balances go up and down, one item is
sold out and one that had nothing comes in.
usage: post_balances.py OST_MMYY.DBF STORE"""
import sys
import dbf

table = dbf.Table(sys.argv[1], codepage='cp866')
store = int(sys.argv[2])
table.open(dbf.READ_WRITE)
rows = [r for r in table if r.np == store]
stocked = [r for r in rows if (r.kolvs or 0) + (r.kolprih or 0) - (r.kolrash or 0) > 5]
empty = [r for r in rows if (r.kolvs or 0) + (r.kolprih or 0) == 0]
for r, change in zip(stocked[2:], (12, -5, 40, -3)):
    with r:
        r.kolvs = (r.kolvs or 0) + change
with stocked[9] as r:
    r.kolvs, r.kolprih, r.kolrash = 0, 0, 0
if empty:
    with empty[0] as r:
        r.kolvs = 25
table.close()
