#!/usr/bin/env python3
"""Writes a first, small effect catalogue of the n/FOUR family (resource 53).

Run from the repository root:

    python3 resources/make_nfour_catalogue.py

It holds what reading and editing patches needs: the empty effect, a few
effect modules of several categories (one of them two units wide), the Rhythm
effect and the four Looper effects. The catalogue format is the family's:
root "effects", one "group" per category, one "effect" per effect with "id",
"name", "ver" (one hexadecimal digit per model: V5i bits 0-3, V3Az 4-7, V3e
8-11, V3i 12-15, Z1u 16-19, R1Uv 20-23, V1a 24-27, R1Ov 28-31; the digit is
the first firmware generation that offers the effect), "dsp" (in the pedal's
own units, 250 to a full pedal), "slots" when it takes two units, and for
modules "file_name" (8.3, ".VD2") and "file_ver". An effect has at most 17
parameters, each fitting its field of the unit record (the first five 12
bits, the rest 8, the last 6).

make_resources.py marks the resource as kept and leaves it alone. Before
writing, the script checks those limits, so a table that breaks one stops
here instead of producing patches the pedals would garble.
"""

import os
import sys
from xml.sax.saxutils import quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "files", "xml", "053-effects-nfour.xml")

ALL = 0x11111111
N_SECOND = 0x00002222  # generation 2 of the n pedals only

FIELD_BITS = [12] * 5 + [8] * 11 + [6]


def p(name, maximum, default, desc=""):
    return (name, maximum, default, desc)


GROUPS = [
    (0, "Bypass", [
        (0x00000000, "Bypass", 0x11111112, 0.0, 1, None, [], "No effect in this unit."),
    ]),
    (1, "Dynamics", [
        (0x01000010, "SoftSqueeze", ALL, 12.0, 1, ("COMPRESS.VD2", "1.00"),
         [p("Sense", 10, 6), p("Tone", 10, 5), p("Level", 150, 100)], "Even, smooth sustain."),
    ]),
    (3, "Overdrive / Distortion", [
        (0x03000010, "WarmGrit", ALL, 18.0, 1, ("OVERDRIV.VD2", "1.00"),
         [p("Gain", 100, 40), p("Tone", 100, 50), p("Level", 150, 100)], "A low-gain push."),
    ]),
    (4, "Amp simulator", [
        (0x04000010, "TallStack", N_SECOND | 0x00110000, 60.0, 2, ("TALLSTAC.VD2", "1.10"),
         [p("Gain", 100, 60), p("Bass", 100, 50), p("Middle", 100, 50), p("Treble", 100, 50),
          p("Presence", 100, 50), p("Level", 150, 100), p("Cab", 3, 1)], "A two-unit stack with cabinet."),
    ]),
    (8, "Delay", [
        (0x08000010, "TapeEcho", ALL, 30.0, 1, ("DELAY.VD2", "1.00"),
         [p("Time", 4000, 350), p("Feedback", 100, 30), p("Mix", 100, 40), p("Tail", 1, 0)], "A warm repeat."),
    ]),
    (9, "Reverb", [
        (0x09000010, "StoneHall", ALL, 45.0, 1, ("HALL.VD2", "1.00"),
         [p("Decay", 30, 12), p("Tone", 10, 6), p("Mix", 100, 30)], "A wide hall."),
    ]),
    (20, "Rhythm and Looper", [
        (0x1e000010, "Rhythm", ALL, 20.0, 1, None,
         [p("Pattern", 67, 0), p("Volume", 100, 60), p("Start", 1, 0), p("Tempo", 250, 120)], "Drum patterns."),
        (0x1f000010, "LP-MONO", ALL, 25.0, 1, None, [p("Level", 100, 80)], "A mono looper."),
        (0x1f000020, "LP-STEREO", ALL, 30.0, 1, None, [p("Level", 100, 80)], "A stereo looper."),
        (0x1f000030, "LP-MN2", ALL, 40.0, 2, None, [p("Level", 100, 80)], "A long mono looper."),
        (0x1f000040, "LP-ST2", N_SECOND, 50.0, 2, None, [p("Level", 100, 80)], "A long stereo looper."),
    ]),
]


def check():
    for _, _, effects in GROUPS:
        for (eid, name, ver, dsp, slots, module, params, _) in effects:
            if eid >= 1 << 29:
                sys.exit("%s: id does not fit the unit record's 29 bits" % name)
            if len(params) > 17:
                sys.exit("%s: more than 17 parameters" % name)
            for i, (pname, maximum, default, _) in enumerate(params):
                if maximum >= 1 << FIELD_BITS[i] or default > maximum:
                    sys.exit("%s/%s: value range does not fit field %d" % (name, pname, i + 1))
            if module is not None and (len(module[0]) > 12 or not module[0].endswith(".VD2")):
                sys.exit("%s: module file name must be 8.3 ending .VD2" % name)
            if slots not in (1, 2):
                sys.exit("%s: slots must be 1 or 2" % name)


def render():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "",
             "<!-- Effect catalogue of the n/FOUR family. Written by resources/make_nfour_catalogue.py: "
             "change the script, not this file. -->", "", "<effects>"]
    for gid, gname, effects in GROUPS:
        lines.append("  <group id=\"%d\" name=%s>" % (gid, quoteattr(gname)))
        for (eid, name, ver, dsp, slots, module, params, desc) in effects:
            attrs = "id=\"0x%08x\" name=%s ver=\"0x%08x\" dsp=\"%.4f\"" % (eid, quoteattr(name), ver, dsp)
            if slots != 1:
                attrs += " slots=\"%d\"" % slots
            if module is not None:
                attrs += " file_name=%s file_ver=%s" % (quoteattr(module[0]), quoteattr(module[1]))
            attrs += " desc=%s" % quoteattr(desc)
            if not params:
                lines.append("    <effect %s/>" % attrs)
                continue
            lines.append("    <effect %s>" % attrs)
            for (pname, maximum, default, pdesc) in params:
                lines.append("      <param name=%s type=\"1\" max=\"%d\" def=\"%d\" desc=%s/>"
                             % (quoteattr(pname), maximum, default, quoteattr(pdesc)))
            lines.append("    </effect>")
        lines.append("  </group>")
    lines.append("</effects>")
    return "\n".join(lines) + "\n"


def main():
    check()
    with open(OUT, "w", encoding="utf-8", newline="\n") as out:
        out.write(render())


if __name__ == "__main__":
    main()
