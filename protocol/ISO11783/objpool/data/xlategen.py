#!/usr/bin/env python3
# Generates the terminal's language files "corrimalxlate.<ll>" from their UTF-8 sources "xlate-<ll>.txt".
#
#   xlategen.py [source...]        (default: every xlate-*.txt beside this script)
#
# A source holds "key: value" header lines (font_type, minor, xlate, time), a line "texts:",
# then one line per text: "<slot><TAB><text>", slots 1 to 420 in any order; "\r\n" in a text is a
# line break. The texts are written in the code page of the font type; a text that the code page
# cannot show is written as a wide (UTF-16) text and counted in UNICODE_COUNT. A slot without a
# text gets an empty text, which replaces the String Variable's built-in English text: list
# every slot the screens use. Texts (and wide texts' bytes) must not contain "<".
import os
import sys

CODECS = {0: "latin-1", 1: "iso8859_15", 2: "iso8859_2", 4: "iso8859_4", 5: "iso8859_5", 7: "iso8859_7"}
LAST_SLOT = 420


def read_source(path):
    header = {"font_type": "0", "minor": "0", "xlate": "0", "time": "2024-01-01 00:00:00"}
    texts = {}
    in_texts = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if not in_texts:
                if line.strip() == "texts:":
                    in_texts = True
                    continue
                key, _, value = line.partition(":")
                header[key.strip()] = value.strip()
                continue
            slot, tab, text = line.partition("\t")
            if not tab or not slot.strip().isdigit() or not 1 <= int(slot) <= LAST_SLOT:
                sys.exit(f"{path}:{number}: expected '<slot 1..{LAST_SLOT}><TAB><text>'")
            texts[int(slot)] = text.replace("\\r\\n", "\r\n")
    return header, texts


def encode(text, font_type):
    try:
        data = text.encode(CODECS[font_type]) + b"\0"
        wide = False
    except UnicodeEncodeError:
        data = b"\xff\xfe" + text.encode("utf-16-le") + b"\0\0"
        wide = True
    if b"<" in data:
        raise ValueError(f"text {text!r} holds the byte '<' once encoded")
    return data, wide


def generate(path):
    header, texts = read_source(path)
    font_type = int(header["font_type"])
    if font_type not in CODECS:
        sys.exit(f"{path}: font type {font_type} has no code page")
    last = max(texts) if texts else 0
    block = b""
    wide_count = 0
    for slot in range(1, last + 1):
        data, wide = encode(texts.get(slot, ""), font_type)
        block += data
        wide_count += wide
    code = os.path.basename(path)[len("xlate-"):-len(".txt")]
    head = (
        '<?xml version="1.0" encoding="ISO-8859-1"?>\n<FILE>\n'
        "<HEADER><CONTENTS>Velmora ISOBUS Language File</CONTENTS></HEADER>\n"
        f"<LANGUAGE><FONT_TYPE>{font_type}</FONT_TYPE><COUNT>{last}</COUNT>"
        f"<UNICODE_COUNT>{wide_count}</UNICODE_COUNT>\n"
        f"<REVISION><MAJOR>1</MAJOR><MINOR>{header['minor']}</MINOR><XLATE>{header['xlate']}</XLATE>"
        f"<TIME>{header['time']}</TIME></REVISION>\n"
        "<APPLICATION><IMPLEMENT_NAME>Velmora Pulsara PX7720</IMPLEMENT_NAME>"
        "<SYSTEM_DESCRIPTION>Velmora ISOBUS system</SYSTEM_DESCRIPTION></APPLICATION></LANGUAGE>\n<TEXT>"
    ).encode("ascii")
    out = os.path.join(os.path.dirname(path), "corrimalxlate." + code)
    with open(out, "wb") as f:
        f.write(head + block + b"</TEXT>\n</FILE>\n")
    print(f"{out}: {last} texts, {wide_count} wide, font type {font_type}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    sources = sys.argv[1:] or sorted(
        os.path.join(here, n) for n in os.listdir(here) if n.startswith("xlate-") and n.endswith(".txt"))
    for source in sources:
        generate(source)


if __name__ == "__main__":
    main()
