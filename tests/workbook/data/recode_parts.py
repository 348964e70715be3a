"""Rewrites parts of a workbook in another encoding, as some writers store them:
recode_parts.py SOURCE TARGET ENCODING PART... where ENCODING is utf-16-le-bom,
utf-16-be-bom, utf-16-le (no byte-order mark), utf-8-bom or windows-1251; the XML
declaration names the encoding. With windows-1251 the first sheet is renamed "Лист"."""
import re
import sys
import zipfile

source, target, encoding, parts = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
codecs = {
    "utf-16-le-bom": ("utf-16-le", b"\xff\xfe", "UTF-16"),
    "utf-16-be-bom": ("utf-16-be", b"\xfe\xff", "UTF-16"),
    "utf-16-le": ("utf-16-le", b"", "UTF-16"),
    "utf-8-bom": ("utf-8", b"\xef\xbb\xbf", "UTF-8"),
    "windows-1251": ("cp1251", b"", "windows-1251"),
}
codec, mark, declared = codecs[encoding]
with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
    for info in zin.infolist():
        data = zin.read(info.filename)
        if info.filename in parts:
            text = re.sub(r"^<\?xml[^>]*\?>\s*", "", data.decode("utf-8"))
            if encoding == "windows-1251":
                text = re.sub(r'<sheet name="[^"]*"', '<sheet name="Лист"', text, count=1)
            text = '<?xml version="1.0" encoding="%s" standalone="yes"?>\n' % declared + text
            data = mark + text.encode(codec)
        zout.writestr(info, data)
