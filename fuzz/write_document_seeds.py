#!/usr/bin/env python3
"""Writes the fuzz targets' seeds of the shapes that documents from outside take against their readers: nesting far
deeper than any document the program or the forum writes, a great many small elements or fields, a great many names
in one element or object, a long name, and an archive whose entry inflates to a thousand times its size. Each seed is
a few kB at most; the fuzzers grow and cross them from there.

    python3 fuzz/write_document_seeds.py    (from the source folder; writes into fuzz/corpus*)

The patch files are R1ad containers (the device id, then a zip archive whose entry Corvane.data holds the "Patches"
document), laid out for each target as its existing seeds are; the JSON ones are forum replies, effect-library
definitions and the parameter text of an effect module.
"""

import io
import os
import struct
import zipfile

FUZZ = os.path.dirname(os.path.abspath(__file__))
DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>\n\n'


def write(folder, name, data):
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(FUZZ, folder, name), "wb") as out:
        out.write(data)


def patches(inner):
    return DECLARATION + '<Patches ver="1">' + inner + "</Patches>\n"


def container(document):
    """An R1ad patch file: the device id (101), then the archive with the document in its entry."""
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        # A fixed date, so that the seeds come out the same at every run.
        z.writestr(zipfile.ZipInfo("Corvane.data", date_time=(2026, 12, 16, 12, 0, 0)), document,
                   compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    return struct.pack("<I", 101) + archive.getvalue()


def nested(name, depth):
    return ("<%s>" % name) * depth + ("</%s>" % name) * depth


def attributes(count):
    return "".join(' a%d="%d"' % (i, i) for i in range(count))


# The documents of the archives, each small once packed.
ARCHIVED = {
    "deep-nesting": patches(nested("a", 100000)),
    "deep-patch-nesting": patches(nested("patch", 20000)),
    "many-elements": patches("<a/>" * 1000000),
    "many-patches": patches('<patch devId="101" ver="1.30" name="a"/>' * 50000),
    "many-attributes": patches("<patch%s/>" % attributes(1000)),
    "long-name": patches("<%s/>" % ("n" * 100000)),
    "long-attribute": patches('<patch name="%s"/>' % ("v" * 1000000)),
}

# Documents as they are, for the patch reader's own pass over the bytes: a few kB each.
PLAIN = {
    "deep-nesting.xml": patches(nested("a", 500)),
    "many-elements.xml": patches("<a/>" * 1000),
    "many-attributes.xml": patches("<patch%s/>" % attributes(300)),
}


def json_fields(count, value="0"):
    return ", ".join('"f%d": %s' % (i, value) for i in range(count))


# JSON documents of each shape, a few kB each, as the text of a reply, a definition or a parameter list.
def json_shapes(wrap):
    return {
        "deep-arrays": wrap("[" * 3000 + "]" * 3000),
        "deep-objects": wrap('{"a": ' * 700 + "0" + "}" * 700),
        "many-fields": wrap("{" + json_fields(400) + "}"),
        "many-small-elements": wrap("[" + ", ".join(["{}"] * 1500) + "]"),
        "long-name": wrap('{"%s": 1}' % ("n" * 4000)),
        "long-string": wrap('{"name": "%s"}' % ("s" * 4000)),
    }


def module_with_parameter_text(text):
    """The SlapBack module seed with the given parameter text: the reader takes the chunk after PRMJ."""
    with open(os.path.join(FUZZ, "corpus_module", "slapback.vd2"), "rb") as f:
        module = f.read()
    at = module.index(b"PRMJ")
    english = at + 8 + struct.unpack("<I", module[at + 4 : at + 8])[0]
    assert module[english : english + 4] == b"PRME"
    after = english + 8 + struct.unpack("<I", module[english + 4 : english + 8])[0]
    body = text.encode()
    return module[:at] + b"PRMJ" + struct.pack("<I", 2) + b"{}" + b"PRME" + struct.pack("<I", len(body)) + body + module[after:]


def main():
    for name, document in ARCHIVED.items():
        packed = container(document)
        write("corpus", name + ".R1ad_Backup", packed)
        # The attachment's name, its bytes, then the pedal: odd is the R1ad.
        write("corpus_browser_attachment", "r1ad-" + name, b"Bomb.R1ad\\x" + packed + b"\x01")
        # The name, the file's bytes, then the cell (the current one), the suffix (the model's code) and a drop.
        write("corpus_drop", "drop-" + name, b"bomb\\x" + packed + b"\x00\x00\x00")

    for name, document in PLAIN.items():
        write("corpus", name, document)

    for name, reply in json_shapes(lambda inner: "0" + inner).items():
        write("corpus_forum", name, reply)

    # Replies of their own kinds with the shapes inside, so that they reach the parsers past the reply's first names.
    write("corpus_forum", "thread-many-attachments",
          '0{"thread": {"thread_title": "a", "first_post": {"attachments": [%s]}}}'
          % ", ".join('{"attachment_id": %d, "filename": "a.R1ad"}' % i for i in range(120)))
    write("corpus_forum", "user-many-fields", '0{"user": {"user_id": 1, "username": "a", %s}}' % json_fields(300))
    write("corpus_forum", "errors-deep", '0{"errors": ' + "[" * 2000 + "]" * 2000 + "}")

    library_shapes = json_shapes(lambda inner: inner)
    library_shapes["many-models"] = '{"vdl_url": "https://effects.example/vdl/", "models": [%s]}' % ", ".join(
        '{"modelId": "0x6E00%04X", "modelName": "V%d", "effects": []}' % (i, i) for i in range(80))
    library_shapes["many-effects"] = '{"models": [{"modelId": "0x6E000000", "modelName": "V5i", "effects": [%s]}]}' % (
        ", ".join('{"type": "0x0900%04X", "fileName": "E%d.zip", "version": "1.0"}' % (i, i) for i in range(60)))
    for name, text in library_shapes.items():
        write("corpus_library", name + ".json", text)

    module_shapes = json_shapes(lambda inner: inner)
    module_shapes["many-parameters"] = '{"Parameters": [%s]}' % ", ".join(
        '{"name": "P%d", "pedal": 0}' % i for i in range(150))
    for name, text in module_shapes.items():
        write("corpus_module", name + ".vd2", module_with_parameter_text(text))


if __name__ == "__main__":
    main()
