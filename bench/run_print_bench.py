#!/usr/bin/python3
"""The list on paper and in CSV, as whole processes in one run, on store 1 of
/work/shared/bench/big_tree.py's tree (50,000 items in 200 groups of 10 subgroups: a list
of 54,400 rows):

  pdf          tallomir-cli export --simple --show-zero --show-hidden FILE.pdf, against
               LibreOffice headless converting our own workbook of the same list
               (tallomir-cli export FILE.xlsx) to PDF: soffice --convert-to pdf
  csv          tallomir-cli export FILE.csv, against tallomir-cli show of the same view

Each pair runs interleaved, ROUNDS times; the table gives the median wall time, the
ratio of the medians and the peak memory (the largest resident set of the process and
of every process it waited for: LibreOffice's soffice.bin too).

    bench/run_print_bench.py [--build BUILD] [--work DIR] [--rounds N]
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))


def measure(command, env=None):
    """Wall seconds and peak resident KB of `command`, run in a child of its own."""
    probe = ("import os,resource,subprocess,sys,time,json;"
             "start=time.perf_counter();"
             "code=subprocess.call(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL);"
             "end=time.perf_counter();"
             "print(json.dumps([code,end-start,resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss]))")
    out = subprocess.run([sys.executable, "-c", probe] + command, env=env, check=True, capture_output=True, text=True)
    import json
    code, seconds, peak = json.loads(out.stdout)
    if code != 0:
        sys.exit("failed: " + " ".join(command))
    return seconds, peak


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(here, "..", "build", "release"))
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "tallomir-print-bench"))
    ap.add_argument("--rounds", type=int, default=5)
    a = ap.parse_args()
    bin_dir = os.path.join(a.build, "bin")
    cli = os.path.join(bin_dir, "tallomir-cli")
    subprocess.run(["cmake", "--build", a.build, "--target", "tallomir-cli", "tallomir-templates", "-j6"],
                   check=True, stdout=subprocess.DEVNULL)
    prog = os.path.join(a.work, "prog")
    if not os.path.exists(os.path.join(prog, "tallomir.cfg")):
        subprocess.run(["/usr/bin/python3", "/work/shared/bench/big_tree.py", a.work], check=True)
    for template in ("alx_ost.alx", "alx_edizm.alx"):
        shutil.copy(os.path.join(bin_dir, template), prog)
    view = ["--simple", "--show-zero", "--show-hidden"]
    pdf = os.path.join(a.work, "list.pdf")
    csv = os.path.join(a.work, "list.csv")
    book = os.path.join(a.work, "list.xlsx")
    office = os.path.join(a.work, "office")
    # The snapshot made once, and the workbook LibreOffice converts.
    subprocess.run([cli, "show", "--dir", prog] + view, check=True, stdout=subprocess.DEVNULL)
    if os.path.exists(book):
        os.remove(book)
    subprocess.run([cli, "export", "--dir", prog, book], check=True, stdout=subprocess.DEVNULL)
    rows = subprocess.run([cli, "show", "--dir", prog] + view, check=True, capture_output=True).stdout.count(b"\n")
    env = dict(os.environ, HOME=office)
    soffice = ["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + office + "/profile",
               "--convert-to", "pdf", "--outdir", office, book]
    measure(soffice, env)   # its profile is made once, outside the rounds

    pairs = {
        "pdf": ([cli, "export", "--dir", prog] + view + [pdf], soffice, env),
        "csv": ([cli, "export", "--dir", prog] + view + [csv], [cli, "show", "--dir", prog] + view, None),
    }
    print("store 1 of big_tree.py: %d rows, %d rounds" % (rows, a.rounds))
    print("%-5s %-12s %-12s %-9s %-14s %s" % ("", "ours (s)", "other (s)", "ratio", "ours peak MB", "other peak MB"))
    for name, (ours, other, other_env) in pairs.items():
        times, other_times, peaks, other_peaks = [], [], [], []
        for _ in range(a.rounds):
            seconds, peak = measure(ours)
            times.append(seconds)
            peaks.append(peak)
            seconds, peak = measure(other, other_env)
            other_times.append(seconds)
            other_peaks.append(peak)
        mine, theirs = statistics.median(times), statistics.median(other_times)
        ratio = theirs / mine if name == "pdf" else mine / theirs
        print("%-5s %-12.3f %-12.3f %-9s %-14.0f %.0f" % (name, mine, theirs,
              ("%.1fx faster" if name == "pdf" else "%.2fx show") % ratio, max(peaks) / 1024, max(other_peaks) / 1024))
    pages = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    print("pages: " + " ".join(line.split()[-1] for line in pages.splitlines() if line.startswith("Pages")))


main()
