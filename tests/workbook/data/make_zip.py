"""Makes a zip that is not a workbook: a text file and a directory entry."""
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("readme.txt", "not a workbook\n")
    archive.writestr("[Content_Types].xml", "<Types/>")
