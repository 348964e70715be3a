"""Stores one part of a workbook compressed with LZMA, which zip allows and few readers
take: lzma_part.py SOURCE TARGET PART."""
import sys
import zipfile

source, target, part = sys.argv[1:4]
with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w") as zout:
    for info in zin.infolist():
        method = zipfile.ZIP_LZMA if info.filename == part else zipfile.ZIP_DEFLATED
        zout.writestr(info.filename, zin.read(info.filename), compress_type=method)
