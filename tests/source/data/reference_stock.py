"""An independent reading of an accounting tree with dbfread, for the end-to-end tests.

stock  OST CK_NSPR STORE FORM HIDDEN  -> the rows of one store's stock list, in list order
groups MC_GR MC_PGR HIDDEN           -> the group and subgroup tables the directory load gives

FORM: simple-current | simple-free | extended | zero. HIDDEN: a hidden-groups list ("" = none).
Rows are printed tab-separated; whole numbers as integers, other numbers with six decimals.
"""
import sys

from dbfread import DBF


def table(path):
    return list(DBF(path, encoding="cp866", lowernames=True))


def hidden_items(text):
    items = text.split(";")[:-1]  # what follows the last ";" is not an item
    out = []
    for item in items:
        if "-" in item:
            g, s = item.split("-", 1)
            out.append((int(g), int(s)))
        else:
            out.append((int(item), None))
    return out


def visible(ng, npg, hidden):
    for g, s in hidden:
        if s is None and ng == g:
            return False
        if s is not None and ng == g and npg == s:
            return False
    return True


def zero_test(form, r):
    if form == "zero":
        return True
    if form == "simple-free":
        return (r["kolvs"] + r["kolprih"] - r["kolrash"]) != 0
    if form == "simple-current":
        return (r["kolvs"] + r["kolprih"]) != 0
    return (r["kolvs"] + r["kolprih"] - r["kolrash"] + r["kolsh"]) != 0


def real(x):
    return "%.6f" % float(x)


def stock(ost_path, nspr_path, store, form, hidden_text):
    hidden = hidden_items(hidden_text)
    units = {}
    for u in table(nspr_path):
        units.setdefault(float(u["nn"]), []).append(u)
    rows = []
    for r in table(ost_path):
        if r["np"] != store or not visible(r["ng"], r["npg"], hidden) or not zero_test(form, r):
            continue
        for u in units.get(float(r["nn_nspr"]), []):
            rows.append((r, u))
    rows.sort(key=lambda ru: (ru[0]["ng"], ru[0]["npg"], ru[0]["name"]))
    for r, u in rows:
        print("\t".join([
            "%d" % r["np"], "%d" % r["ng"], "%d" % r["npg"], r["name"],
            real(r["prreal"]), real(r["kolnorm"]), real(r["kolvs"]), real(r["kolprih"]),
            real(r["kolrash"]), real(r["kolsh"]), real(r["price_izg"]), real(r["price"]),
            u["ed"], real(r["nn_nspr"]), real(u["nn"]), r["in"],
        ]))


def groups(gr_path, pgr_path, hidden_text):
    hidden = hidden_items(hidden_text)
    whole = {g for g, s in hidden if s is None}
    gr = sorted((r for r in table(gr_path) if r["ng"] not in whole), key=lambda r: r["ng"])
    for r in gr:
        print("G\t%d\t%s" % (r["ng"], r["name_g"]))
    pgr = sorted((r for r in table(pgr_path) if visible(r["ng"], r["npg"], hidden)),
                 key=lambda r: (r["ng"], r["npg"]))
    for r in pgr:
        print("S\t%d\t%d\t%s" % (r["ng"], r["npg"], r["name_pg"]))


if __name__ == "__main__":
    if sys.argv[1] == "stock":
        stock(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5], sys.argv[6])
    else:
        groups(sys.argv[2], sys.argv[3], sys.argv[4])
