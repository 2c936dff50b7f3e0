#!/usr/bin/env python3
"""Writes the effect catalogues of the two classic pedal families and the
pictures of their effects.

Run from the repository root:

    python3 resources/make_classic_catalogues.py

It writes three resources at the paths resources/resources.tsv gives them:

    40  ZIP archive, one PNG picture per effect name of 41 and 43
    41  effect catalogue of the 1on family
    43  effect catalogue of the ZivuvOzoru family

make_resources.py marks the three as kept and leaves them alone. The output is
deterministic, and before writing anything the script reads the catalogues
back by the reader's rules and checks them against the patch message: every
effect id must use only the id bits the family's message carries, and every
parameter value range must fit the field the codec packs it into. A table
that breaks a rule stops the script with a message instead of producing a
catalogue the pedals would garble.

Only the Python standard library is used; the drawing helpers come from
make_resources.py.
"""

import os
import sys
import xml.etree.ElementTree as ElementTree
import zlib
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import make_resources as art  # noqa: E402  (needs the path above)

PICTURES_ID = 40
ONE_ON_ID = 41
ZIVUVOZORU_ID = 43

# ---------------------------------------------------------------------------
# Families
#
# A version mask has one hexadecimal digit per model group; the digit is the
# first firmware generation of that model that offers the effect (0: none).
# ---------------------------------------------------------------------------

ONE_ON = "1on"
ZIVUVOZORU = "ZivuvOzoru"

# 1on digits: Z1ed and V1id-IV, Z1Are and D1Adu-Z, R1ad, D1Uva.
Z1ED, Z1ARE, R1AD, D1UVA = 0x0001, 0x0010, 0x0100, 0x1000
# ZivuvOzoru digits: DU-50V, RA-60Z, RU-70ROZ.
DU50V, RA60Z, RU70ROZ = 0x001, 0x010, 0x100

# The masks and highest digits with which the models read their catalogue.
# R1ad and D1Uva read generation 2 only with firmware "1.30".
MODEL_READINGS = {
    ONE_ON: [("Z1ed / V1id-IV", 0xF, 0x1), ("Z1Are / D1Adu-Z", 0xF0, 0x10),
             ("R1ad", 0xF00, 0x100), ("R1ad 1.30", 0xF00, 0x200),
             ("D1Uva", 0xF000, 0x1000), ("D1Uva 1.30", 0xF000, 0x2000)],
    ZIVUVOZORU: [("DU-50V", 0xF, 0x3), ("RA-60Z", 0xF0, 0x20), ("RU-70ROZ", 0xF00, 0x200)],
}

# The effect id bits that the family's patch message carries; the codec drops
# every other bit.
ID_BITS = {
    ONE_ON: 0x7F | 0x700 | 0x7E0000 | 1 << 28 | 1 << 30,
    ZIVUVOZORU: 0x3F | 0x700 | 0x7E0000 | 1 << 30,
}

# Highest raw value of parameters 1 to 9 of a unit. On the 1on the fifth unit
# carries one more bit of parameter 9, which no catalogue may rely on.
PARAM_FIELD_MAX = {
    ONE_ON: [4095, 2047, 1023, 255, 255, 255, 255, 511, 127],
    ZIVUVOZORU: [4095, 2047, 2047, 255, 255, 255, 255, 511, 255],
}

# The 1on patch keeps the expression pedal's range in 8-bit fields, so a
# parameter the pedal may drive must not reach beyond 255.
PEDAL_RANGE_MAX = 255

# Lengths of the number editor's tempo tables, by "tempo" code.
TEMPO_TABLE_LENGTHS = {2: 10, 4: 11, 7: 1, 8: 15, 12: 19, 16: 23, 20: 28, 81: 16}

GROUPS = [(0, "Bypass"), (1, "Dynamics & Filter"), (2, "Drive"), (3, "Amp Sim"),
          (4, "Modulation"), (5, "Delay"), (6, "Reverb")]
AMP_GROUP = 3

# ---------------------------------------------------------------------------
# Parameters
# ---------------------------------------------------------------------------


class Param:
    def __init__(self, name, kind, maximum, default, desc, disp=0.0, step=1.0,
                 no_zero=False, pedal=False, tempo=0, label="", choices=None,
                 values=None, off_on=False, invisible=False):
        self.name = name
        self.type = kind
        self.max = maximum
        self.default = default
        self.desc = desc
        self.disp = disp
        self.step = step
        self.no_zero = no_zero
        self.pedal = pedal
        self.tempo = tempo
        self.label = label
        self.choices = choices or []   # (value, text) of types 2 and 3
        self.values = values or []     # texts of type 4
        self.off_on = off_on
        self.invisible = invisible


def num(name, maximum, default, desc, **kw):
    return Param(name, 1, maximum, default, desc, **kw)


def enum(name, texts, default, desc, values=None, pedal=False):
    values = values if values is not None else list(range(len(texts)))
    return Param(name, 2, max(values), default, desc, choices=list(zip(values, texts)),
                 pedal=pedal)


def switch(name, off, on, default, desc, pedal=False):
    return Param(name, 3, 1, default, desc, choices=[(0, off), (1, on)],
                 off_on=(off, on) == ("Off", "On"), pedal=pedal)


def listed(name, texts, default, desc):
    return Param(name, 4, len(texts) - 1, default, desc, values=texts)


def level():
    return num("Level", 150, 100, "Output level of the effect.", pedal=True)


def mix(default=50):
    return num("Mix", 100, default, "Share of the effect in the output.", pedal=True, label="%")


def rate(default, table, pedal=False, slowest_to_fastest=50):
    """Rates 1 to 50, then the table's note lengths synced to the patch tempo."""
    return num("Rate", slowest_to_fastest - 1 + TEMPO_TABLE_LENGTHS[table], default,
               "Speed of the modulation; the top values follow the patch tempo.",
               disp=1.0, tempo=table, pedal=pedal)


def time(longest_ms, default_ms, table=81):
    """Milliseconds from 1, then the table's note lengths synced to the tempo."""
    return num("Time", longest_ms - 1 + TEMPO_TABLE_LENGTHS[table], default_ms - 1,
               "Delay time in milliseconds; the top values follow the patch tempo.",
               disp=1.0, tempo=table, label="ms")


def feedback(default=30):
    return num("Feedback", 100, default, "How much of the echo returns to the input.", pedal=True)


def tone(default=5, maximum=10, pedal=False):
    return num("Tone", maximum, default, "Darker to brighter.", pedal=pedal)


def sense(default=6, pedal=False):
    return num("Sense", 10, default, "How strongly the effect follows the playing.", pedal=pedal)


def resonance(default=5):
    return num("Resonance", 10, default, "Emphasis at the filter frequency.")


def decay_seconds(default):
    return num("Decay", 29, default - 1, "Length of the reverb tail in seconds.", disp=1.0,
               label="s")


WAVES = ["Sine", "Triangle", "Square", "Saw Up", "Saw Down"]
GUITAR_CABINETS = ["Off", "1x8 Tiny", "1x10 Open", "1x12 Open", "2x10 Open", "2x12 Open",
                   "2x12 Closed", "4x10 Open", "4x12 Closed", "4x12 Slant"]
# Bass cabinets in the order of their codes. On the ZivuvOzoru pedals a code
# is a multiple of 16, and sealed and ported boxes use different codes.
BASS_CABINETS = [("Off", 0), ("1x12 Sealed", 16), ("1x15 Sealed", 32), ("2x10 Sealed", 48),
                 ("2x10 Ported", 64), ("2x15 Ported", 80), ("4x10 Sealed", 96),
                 ("8x10 Stack", 112), ("4x10 Ported", 128), ("1x18 Sub", 192)]
MICS = ["Close", "Edge", "Far", "Room"]


def cabinet(family, bass, default):
    """The cabinet is parameter 8 of every amplifier: the codec's amplifier
    rule reads it there."""
    if bass:
        texts = [t for t, _ in BASS_CABINETS]
        codes = [c for _, c in BASS_CABINETS]
    else:
        texts = GUITAR_CABINETS
        codes = [16 * k for k in range(len(texts))]
    values = codes if family == ZIVUVOZORU else list(range(len(texts)))
    return enum("Cabinet", texts, values[default], "Speaker cabinet after the amplifier; Off "
                "sends the amplifier straight out.", values=values)


def k_comp(f, seed):
    return [sense(6, pedal=True), listed("Attack", ["Fast", "Slow"], 0, "How fast the "
                                         "compressor grips a note."), tone(), level()]


def k_limiter(f, seed):
    return [num("Threshold", 50, 30, "Level above which peaks are held down.", disp=-50.0,
                label="dB"),
            listed("Ratio", ["2:1", "4:1", "8:1", "10:1", "20:1", "Inf:1"], 2,
                   "How hard peaks above the threshold are held."),
            num("Release", 9, 4, "How fast the limiter lets go.", disp=1.0), level()]


def k_gate(f, seed):
    return [num("Threshold", 100, 20, "Level below which the gate closes.", pedal=True),
            num("Release", 20, 5, "How fast the gate closes."),
            switch("Mode", "Gate", "Duck", 0, "Gate silences quiet passages; Duck lowers loud "
                   "ones."), level()]


def k_geq(f, seed, bands=("160Hz", "400Hz", "800Hz", "3.2kHz", "6.4kHz", "12kHz")):
    return [num(b, 24, 12, "Cut or boost around %s." % b, disp=-12.0, label="dB")
            for b in bands] + [level()]


def k_bass_geq(f, seed):
    return k_geq(f, seed, bands=("40Hz", "100Hz", "250Hz", "800Hz", "2kHz", "5kHz"))


def k_peq(f, seed):
    return [listed("Freq", ["80Hz", "120Hz", "200Hz", "300Hz", "500Hz", "800Hz", "1.2kHz",
                            "2kHz", "3kHz", "5kHz", "8kHz"], 5, "Centre of the band."),
            listed("Q", ["0.5", "1", "2", "4", "8", "16"], 1, "Width of the band."),
            num("Gain", 48, 24, "Cut or boost of the band.", disp=-12.0, step=0.5, label="dB",
                pedal=True), level()]


def k_autowah(f, seed):
    return [num("Sense", 20, 10, "How strongly the sweep follows the playing.", disp=-10.0),
            resonance(), switch("Direction", "Up", "Down", 0, "Sweep direction of a loud note."),
            mix(100), level()]


def k_pedal_wah(f, seed):
    return [num("Position", 50, 25, "Pedal position, heel to toe.", pedal=True),
            resonance(6), enum("Range", ["Low", "Mid", "High"], 1, "Span of the sweep."),
            mix(100), level()]


def k_env_filter(f, seed):
    return [sense(6, pedal=True), num("Range", 10, 5, "How far the filter opens."),
            enum("Mode", ["LPF", "BPF", "HPF"], 0, "Low pass, band pass or high pass."),
            resonance(), level()]


def k_step_filter(f, seed):
    return [rate(10, 16), num("Pattern", 15, 0, "Step pattern of the filter.", no_zero=True),
            resonance(6), num("Depth", 100, 80, "Height of the steps.", pedal=True), level()]


def k_lfo_filter(f, seed):
    return [rate(12, 8), num("Depth", 100, 60, "Span of the sweep.", pedal=True), resonance(),
            enum("Wave", WAVES, 0, "Shape of the sweep."), level()]


def k_tilt(f, seed):
    return [num("Tilt", 20, 10, "Darker below the middle, brighter above it.", disp=-10.0,
                pedal=True),
            listed("Low Cut", ["Off", "40Hz", "80Hz", "120Hz", "160Hz"], 0, "Removes rumble."),
            listed("High Cut", ["Off", "4kHz", "6kHz", "8kHz", "10kHz", "12kHz"], 0,
                   "Removes fizz."), level()]


def k_vowel(f, seed):
    return [enum("Vowel", ["A", "E", "I", "O", "U"], 0, "Vowel the filter opens to."),
            sense(6), resonance(7), level()]


def k_multiband(f, seed):
    return [num("Low Sense", 10, 5, "Compression below the crossover."),
            num("High Sense", 10, 5, "Compression above the crossover."),
            listed("Crossover", ["100Hz", "150Hz", "200Hz", "300Hz", "400Hz", "600Hz"], 2,
                   "Split between the two bands."),
            num("Blend", 100, 100, "Share of the compressed signal.", pedal=True), level()]


def k_overdrive(f, seed):
    return [num("Gain", 100, 40, "Amount of drive.", pedal=True), tone(50, 100, True), level(),
            switch("Bass Cut", "Off", "On", 0, "Keeps the low end tight.")]


def k_distortion(f, seed):
    return [num("Gain", 100, 60, "Amount of distortion.", pedal=True), tone(50, 100, True),
            level(), switch("Mid Boost", "Off", "On", 0, "Pushes the middle forward.")]


def k_fuzz(f, seed):
    return [num("Fuzz", 100, 70, "Amount of fuzz.", pedal=True), tone(50, 100), level(),
            switch("Gate", "Off", "On", 0, "Cuts the hiss between notes.")]


def k_boost(f, seed):
    return [num("Boost", 30, 12, "Gain added to the signal.", pedal=True, label="dB"),
            switch("Bright", "Off", "On", 0, "Lifts the treble."), level()]


def k_bass_drive(f, seed):
    return [num("Gain", 100, 40, "Amount of drive.", pedal=True), tone(50, 100),
            num("Blend", 100, 50, "Clean low end mixed back in.", pedal=True), level(),
            listed("Low Cut", ["Off", "30Hz", "50Hz", "80Hz"], 0, "Removes rumble before the "
                   "drive.")]


def k_octave_fuzz(f, seed):
    return [num("Fuzz", 100, 60, "Amount of fuzz.", pedal=True),
            num("Octave", 100, 50, "Level of the octave above.", pedal=True), tone(50, 100),
            level()]


def k_clipper(f, seed):
    return [num("Drive", 100, 50, "Amount of clipping.", pedal=True),
            enum("Clip", ["Soft", "Hard", "Asymmetric", "Diode", "Fold"], 0, "Shape of the "
                 "clipping."), tone(50, 100), level()]


def k_amp(f, seed):
    return [num("Gain", 100, 50, "Preamp gain.", pedal=True),
            num("Bass", 100, 50, "Low end of the tone stack."),
            num("Middle", 100, 50, "Middle of the tone stack."),
            num("Treble", 100, 50, "High end of the tone stack."),
            num("Presence", 100, 50, "Upper treble of the power amp."), level(),
            switch("Bright", "Off", "On", 0, "Bright switch of the input."),
            cabinet(f, False, 1 + seed % (len(GUITAR_CABINETS) - 1)),
            enum("Mic", MICS, seed % 2, "Where the microphone stands.")]


def _bass_amp(f, seed, seventh):
    return [num("Gain", 100, 40, "Preamp gain.", pedal=True),
            num("Bass", 100, 50, "Low end of the tone stack."),
            num("Middle", 100, 50, "Middle of the tone stack."),
            num("Treble", 100, 50, "High end of the tone stack."),
            listed("Mid Freq", ["250Hz", "500Hz", "800Hz", "1.5kHz", "3kHz"], 1,
                   "Centre of the middle control."), level(), seventh,
            cabinet(f, True, 1 + seed % (len(BASS_CABINETS) - 1)),
            num("DI Blend", 100, 0, "Direct signal mixed with the miked cabinet.")]


def k_bass_amp(f, seed):
    return _bass_amp(f, seed, switch("Deep", "Off", "On", 0, "Adds weight below 80 Hz."))


def k_bass_amp_voiced(f, seed):
    """The firmware 1.30 revision of a bass amplifier: a three-way voicing in
    place of the deep switch, so the old raw values 0 and 1 keep their sound."""
    return _bass_amp(f, seed, listed("Voicing", ["Flat", "Deep", "Scoop"], 0,
                                     "Flat, extra low end, or low end with a scooped middle."))


def k_chorus(f, seed):
    return [rate(12, 4, pedal=True), num("Depth", 100, 50, "Depth of the pitch sway.",
                                         pedal=True), tone(6), mix(50), level()]


def k_ensemble(f, seed):
    return [num("Rate", 49, 9, "Speed of the modulation.", disp=1.0),
            num("Depth", 100, 60, "Depth of the pitch sway.", pedal=True),
            enum("Voices", ["2 Voices", "3 Voices", "4 Voices"], 1, "Number of voices."),
            mix(60), level()]


def k_detune(f, seed):
    return [num("Cents", 50, 35, "Detune of the second voice.", disp=-25.0, label="cent",
                pedal=True), tone(6), mix(50), level()]


def k_flanger(f, seed):
    return [rate(10, 12), num("Depth", 100, 60, "Depth of the sweep.", pedal=True),
            num("Resonance", 20, 14, "Feedback of the sweep; below 0 inverts it.", disp=-10.0),
            num("Manual", 100, 40, "Centre of the sweep.", pedal=True), mix(50), level()]


def k_phaser(f, seed):
    return [rate(12, 2, pedal=True),
            enum("Stages", ["4 Stage", "6 Stage", "8 Stage", "10 Stage"], 0,
                 "Number of phase stages."), resonance(3), mix(100), level()]


def k_tremolo(f, seed):
    return [rate(15, 8), num("Depth", 100, 60, "Depth of the volume swing.", pedal=True),
            enum("Wave", WAVES, 0, "Shape of the volume swing."), level()]


def k_slicer(f, seed):
    return [rate(20, 20), num("Pattern", 19, 0, "Rhythm of the cuts.", no_zero=True),
            num("Depth", 100, 100, "How deep the cuts go.", pedal=True), level()]


def k_vibrato(f, seed):
    return [rate(15, 7), num("Depth", 100, 50, "Depth of the pitch sway.", pedal=True), tone(5),
            level()]


def k_rotary(f, seed):
    return [switch("Speed", "Slow", "Fast", 0, "Speed of the rotor.", pedal=True),
            num("Drive", 100, 30, "Drive of the cabinet's amplifier."),
            num("Balance", 100, 50, "Horn against drum.", disp=-50.0),
            listed("Ramp", ["Slow", "Medium", "Fast"], 1, "How fast the rotor changes speed."),
            level()]


def k_ring_mod(f, seed):
    return [num("Frequency", 99, 40, "Frequency of the carrier.", disp=1.0, pedal=True),
            tone(6), mix(50), level()]


def k_pitch(f, seed):
    return [num("Shift", 24, 24, "Shift in semitones.", disp=-12.0, label="semitone",
                pedal=True),
            num("Fine", 50, 25, "Fine shift in cents.", disp=-25.0, label="cent"), mix(50),
            level()]


def k_octave(f, seed):
    return [num("-1 Oct", 100, 60, "Level of the octave below.", pedal=True),
            num("-2 Oct", 100, 0, "Level of two octaves below."),
            num("+1 Oct", 100, 0, "Level of the octave above."),
            num("Dry", 100, 100, "Level of the dry signal."), level()]


KEYS = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def k_harmony(f, seed):
    return [enum("Key", KEYS, 0, "Key of the harmony."),
            enum("Scale", ["Major", "Minor", "Dorian", "Mixolydian"], 0, "Scale of the "
                 "harmony."),
            enum("Interval", ["-Oct", "-6th", "-5th", "-4th", "-3rd", "+3rd", "+4th", "+5th",
                              "+6th", "+Oct"], 5, "Interval of the added voice."),
            mix(50), level()]


def k_pedal_pitch(f, seed):
    return [num("Position", 100, 0, "Pedal position, heel to toe.", pedal=True),
            enum("Mode", ["Down Oct", "Up Oct", "Up 2 Oct", "Down 2 Oct", "Up 5th", "Detune"],
                 1, "Pitch reached at the toe."), mix(100), level()]


def k_dual_voice(f, seed):
    """Two pitch voices on two pages; the last parameter picks the page."""
    params = []
    for voice in ("A", "B"):
        params += [num(voice + " Shift", 48, 24 + (7 if voice == "A" else -5),
                       "Shift of voice %s in semitones." % voice, disp=-24.0),
                   num(voice + " Fine", 50, 25, "Fine shift of voice %s in cents." % voice,
                       disp=-25.0),
                   num(voice + " Level", 100, 70, "Level of voice %s." % voice),
                   num(voice + " Pan", 100, 20 if voice == "A" else 80,
                       "Position of voice %s, left to right." % voice, disp=-50.0)]
    return params + [switch("Page", "Voice A", "Voice B", 0, "Voice whose controls are shown.")]


def k_delay(f, seed):
    return [time(4000, 350), feedback(30), mix(35), num("Hi Damp", 10, 4, "Darkens each "
                                                        "repeat."),
            switch("Tails", "Off", "On", 1, "Let the repeats ring on when the effect is "
                   "switched off."), level()]


def k_analog_delay(f, seed):
    return [time(1000, 250, table=2), feedback(35), mix(35), tone(4), level()]


def k_tape_delay(f, seed):
    return [time(2000, 400), feedback(40), mix(35),
            num("Wow", 10, 3, "Pitch wobble of the tape."),
            num("Age", 10, 5, "Wear of the tape: darker and softer repeats."), level()]


def k_reverse_delay(f, seed):
    return [num("Time", 199, 49, "Length of the reversed pieces in milliseconds.", disp=10.0,
                step=10.0, label="ms"),
            feedback(20), num("Balance", 100, 50, "Reversed against dry signal.", pedal=True),
            level()]


def k_ping_pong(f, seed):
    return [time(2000, 350), feedback(40), mix(40),
            num("Spread", 100, 100, "How far the repeats move between the sides."), level()]


def k_mod_delay(f, seed):
    return [time(2000, 400), feedback(35), mix(35), rate(8, 4),
            num("Depth", 100, 40, "Depth of the pitch sway on the repeats."), level()]


def k_multi_tap(f, seed):
    return [time(3000, 500), enum("Pattern", ["Even", "Swing", "Rise", "Fall", "Scatter"], 0,
                                  "Spacing of the taps."), feedback(20), mix(40), level()]


def k_filter_delay(f, seed):
    return [time(2000, 400), feedback(40), mix(40),
            num("Cutoff", 100, 50, "Filter frequency of the repeats.", pedal=True),
            resonance(4), level()]


def k_ducking_delay(f, seed):
    return [time(2000, 400), feedback(30), mix(40),
            num("Duck", 10, 6, "How far the repeats give way while playing.", pedal=True),
            level()]


def k_hall(f, seed):
    return [decay_seconds(10), num("Pre Delay", 100, 20, "Gap before the reverb starts.",
                                   label="ms"), tone(5), mix(30), level()]


def k_room(f, seed):
    return [decay_seconds(3), num("Pre Delay", 100, 10, "Gap before the reverb starts.",
                                  label="ms"), tone(6), mix(25), level()]


def k_spring(f, seed):
    return [num("Dwell", 10, 5, "How hard the springs are driven.", pedal=True), tone(6),
            mix(30), level()]


def k_plate(f, seed):
    return [listed("Decay", ["%.1f" % (0.5 * k) for k in range(1, 11)], 3,
                   "Length of the reverb tail in seconds."),
            num("Pre Delay", 100, 10, "Gap before the reverb starts.", label="ms"),
            num("Color", 10, 5, "Darker to brighter plate."), mix(30), level()]


def k_shimmer(f, seed):
    return [decay_seconds(15), enum("Interval", ["+5th", "+Oct", "+2 Oct"], 1,
                                    "Pitch of the shimmer."),
            num("Shimmer", 100, 50, "Level of the shifted tail.", pedal=True), mix(35), level()]


def k_mod_reverb(f, seed):
    return [decay_seconds(10), num("Rate", 49, 9, "Speed of the tail's modulation.", disp=1.0),
            num("Depth", 100, 40, "Depth of the tail's modulation."), mix(30), level()]


def k_gated_reverb(f, seed):
    return [num("Gate Time", 49, 19, "Time until the gate cuts the tail, in milliseconds.",
                disp=10.0, step=10.0, label="ms"), tone(6), mix(40), level()]


def k_early(f, seed):
    return [num("Size", 19, 9, "Size of the space.", no_zero=True), tone(5), mix(30), level()]


# kind: (parameter maker, id class within the group, nominal processing load)
KINDS = {
    "comp": (k_comp, 0, 6.5), "limiter": (k_limiter, 0, 5.0), "mbcomp": (k_multiband, 0, 14.0),
    "gate": (k_gate, 1, 3.0),
    "geq": (k_geq, 2, 9.0), "bgeq": (k_bass_geq, 2, 9.0), "peq": (k_peq, 2, 6.0),
    "tilt": (k_tilt, 2, 4.5),
    "autowah": (k_autowah, 3, 7.5), "pedalwah": (k_pedal_wah, 3, 6.0), "vowel": (k_vowel, 3, 8.0),
    "envfilter": (k_env_filter, 4, 8.0), "stepfilter": (k_step_filter, 4, 7.0),
    "lfofilter": (k_lfo_filter, 4, 7.0),
    "od": (k_overdrive, 0, 10.5), "boost": (k_boost, 0, 4.0), "dist": (k_distortion, 1, 12.0),
    "clip": (k_clipper, 1, 9.5), "fuzz": (k_fuzz, 2, 11.0), "octfuzz": (k_octave_fuzz, 2, 13.5),
    "bassdrive": (k_bass_drive, 3, 12.5),
    "amp": (k_amp, 0, 28.0), "leadamp": (k_amp, 2, 30.0), "bassamp": (k_bass_amp, 1, 26.0),
    "bassamp130": (k_bass_amp_voiced, 1, 27.5),
    "chorus": (k_chorus, 0, 9.0), "ensemble": (k_ensemble, 0, 15.0), "detune": (k_detune, 0, 12.0),
    "flanger": (k_flanger, 1, 9.5), "phaser": (k_phaser, 2, 8.5), "tremolo": (k_tremolo, 3, 4.0),
    "slicer": (k_slicer, 3, 4.5), "vibrato": (k_vibrato, 4, 8.0), "rotary": (k_rotary, 4, 21.0),
    "ringmod": (k_ring_mod, 5, 5.5), "pitch": (k_pitch, 6, 24.0), "octave": (k_octave, 6, 22.0),
    "harmony": (k_harmony, 6, 30.0), "pedalpitch": (k_pedal_pitch, 6, 24.0),
    "dualvoice": (k_dual_voice, 7, 41.0),
    "delay": (k_delay, 0, 16.0), "analog": (k_analog_delay, 0, 12.0),
    "tape": (k_tape_delay, 0, 18.0),
    "reverse": (k_reverse_delay, 1, 17.0), "pingpong": (k_ping_pong, 2, 17.0),
    "moddelay": (k_mod_delay, 3, 20.0), "filterdelay": (k_filter_delay, 3, 19.0),
    "ducking": (k_ducking_delay, 3, 17.5), "multitap": (k_multi_tap, 4, 22.0),
    "hall": (k_hall, 0, 32.0), "room": (k_room, 1, 26.0), "early": (k_early, 1, 14.0),
    "spring": (k_spring, 2, 18.0), "plate": (k_plate, 3, 27.0), "shimmer": (k_shimmer, 4, 45.0),
    "modverb": (k_mod_reverb, 4, 34.0), "gated": (k_gated_reverb, 5, 20.0),
}
PEDAL_KINDS = {"pedalwah", "pedalpitch"}
PAGED_KINDS = {"dualvoice"}

# ---------------------------------------------------------------------------
# The effects
#
# One row per effect: name, kind, 1on version mask, ZivuvOzoru version mask
# (0: not in that catalogue), flags ("b": a bass effect), description. Rows
# keep catalogue order within their group.
# ---------------------------------------------------------------------------

G = Z1ED | Z1ARE                       # the guitar 1on models
B = R1AD | D1UVA                       # the bass 1on models
ALL = G | B
B2 = 2 * B                             # bass 1on models with firmware 1.30
G_B2 = G | B2                          # guitar models, and bass ones from 1.30
D_R2 = D1UVA | 2 * R1AD                # D1Uva from the start, R1ad from 1.30

ROWS = {
    1: [
        ("Plush Comp", "comp", ALL, 0x111, "", "Smooth, even sustain."),
        ("Iron Press", "comp", G, 0x101, "", "Hard squeeze with a fast grip."),
        ("Feather Comp", "comp", G, 0x001, "", "Light touch that keeps the pick attack."),
        ("Amber Opto", "comp", G_B2, 0x102, "", "Slow, glowing compression."),
        ("Deep Squeeze", "comp", B, 0x110, "b", "Compressor voiced for the bass."),
        ("Brick Limit", "limiter", ALL, 0x111, "", "Keeps peaks under a ceiling."),
        ("Peak Keeper", "limiter", G, 0x101, "", "Gentle limiter for clean parts."),
        ("Thump Limit", "limiter", B, 0x010, "b", "Limiter that tames slapped notes."),
        ("Still Gate", "gate", ALL, 0x111, "", "Silence between phrases."),
        ("Quiet Floor", "gate", G, 0x001, "", "Soft gate for high gain."),
        ("Gravel Gate", "gate", B, 0x020, "b", "Gate for the low strings."),
        ("Duck Valve", "gate", G, 0x003, "", "Gate that can also duck loud notes."),
        ("Six Band EQ", "geq", G, 0x101, "", "Six fixed bands for guitar."),
        ("Low Six EQ", "bgeq", B, 0x110, "b", "Six fixed bands for bass."),
        ("Band Shaper", "peq", ALL, 0x111, "", "One band you can place anywhere."),
        ("Notch Carver", "peq", G, 0x002, "", "Narrow cuts for boomy rooms."),
        ("Bloom Wah", "autowah", G, 0x101, "", "Wah that opens with the pick."),
        ("Quack Box", "autowah", G, 0x001, "", "Funky envelope wah."),
        ("Growl Wah", "autowah", B, 0x010, "b", "Envelope wah for bass."),
        ("Toe Wah", "pedalwah", Z1ARE, 0, "", "Wah played with the pedal."),
        ("Heel Sweep", "pedalwah", Z1ARE, 0, "", "Wide pedal wah with a low heel."),
        ("Bass Toe Wah", "pedalwah", D1UVA, 0, "b", "Pedal wah for bass."),
        ("Deep Toe Wah", "pedalwah", 2 * D1UVA, 0, "b", "Pedal wah with a sub range."),
        ("Frog Filter", "envfilter", G, 0x101, "", "Filter that croaks with the attack."),
        ("Sub Sweep", "envfilter", B2, 0x120, "b", "Envelope filter for the lowest notes."),
        ("Step Sieve", "stepfilter", G, 0x201, "", "Filter stepping with the tempo."),
        ("Tide Filter", "lfofilter", ALL, 0x111, "", "Filter swept by a slow wave."),
        ("Cocoa Tilt", "tilt", G, 0x002, "", "One knob from dark to bright."),
        ("Vowel Box", "vowel", G, 0x003, "", "Filter that speaks vowels."),
        ("Split Squeeze", "mbcomp", D_R2, 0x020, "b", "Two-band compressor for bass."),
        ("Cork Comp", "comp", 0, 0x202, "", "Compressor with a rounded attack."),
        ("Lantern EQ", "geq", 0, 0x003, "", "Six bands with a gentle slope."),
        ("Razor Gate", "gate", 0, 0x101, "", "Fast, hard gate."),
        ("Silk Limit", "limiter", 0, 0x102, "", "Limiter without pumping."),
        ("Glass Opto", "comp", 0, 0x100, "", "Clear, slow compression."),
        ("Mosquito Trim", "tilt", 0, 0x001, "", "Trims the fizzy top."),
        ("Pulse Sieve", "stepfilter", 0, 0x002, "", "Filter steps on every beat."),
        ("Reso Sweep", "lfofilter", 0, 0x201, "", "Resonant filter on a slow wave."),
        ("Cricket Wah", "autowah", 0, 0x003, "", "Bright, chirping envelope wah."),
        ("Bass Tilt", "tilt", 0, 0x010, "b", "Dark to bright for bass."),
        ("Low Grip Comp", "comp", 0, 0x020, "b", "Firm compression for bass."),
        ("Twin Band Comp", "mbcomp", 0, 0x201, "", "Two-band compressor for guitar."),
        ("Swamp Filter", "envfilter", 0, 0x110, "b", "Murky envelope filter for bass."),
        ("Hollow EQ", "peq", 0, 0x003, "", "Scoops or lifts one band."),
    ],
    2: [
        ("Ember Drive", "od", G, 0x101, "", "Warm, amp-like overdrive."),
        ("Maple Drive", "od", G, 0x001, "", "Sweet low-gain drive."),
        ("Clover OD", "od", G, 0x101, "", "Mid-forward overdrive."),
        ("Copper Push", "boost", ALL, 0x111, "", "Clean boost."),
        ("Glass Boost", "boost", G, 0x002, "", "Treble boost."),
        ("Cliff Dist", "dist", G, 0x101, "", "Tight, modern distortion."),
        ("Basalt Dist", "dist", G, 0x001, "", "Heavy, dark distortion."),
        ("Thistle Fuzz", "fuzz", G, 0x101, "", "Spiky, bright fuzz."),
        ("Moss Fuzz", "fuzz", G, 0x003, "", "Thick, soft fuzz."),
        ("Static Fuzz", "fuzz", G, 0x201, "", "Gated, sputtering fuzz."),
        ("Crow Crunch", "od", G, 0x100, "", "Crunch for rhythm parts."),
        ("Thunder Grind", "dist", G, 0x203, "", "Wall of distortion."),
        ("Upper Fuzz", "octfuzz", G, 0x002, "", "Fuzz with an octave above."),
        ("Diode Clip", "clip", G, 0x101, "", "Selectable clipping shapes."),
        ("Fold Clip", "clip", G_B2, 0x102, "", "Wave folding for wild tones."),
        ("Flint Drive", "od", G, 0x001, "", "Gritty, cutting drive."),
        ("Lava Lead", "dist", G, 0x101, "", "Saturated lead distortion."),
        ("Tar Pit", "fuzz", G, 0x002, "", "Sludgy, sticky fuzz."),
        ("Bass Grit", "bassdrive", B, 0x110, "b", "Drive that keeps the low end."),
        ("Low Boom Drive", "bassdrive", B, 0x010, "b", "Round bass overdrive."),
        ("Sub Fuzz", "octfuzz", B, 0x110, "b", "Fuzz with an octave for bass."),
        ("Gravel Bass", "bassdrive", B2, 0x120, "b", "Rough bass distortion."),
        ("Chrome Bass Dist", "bassdrive", B, 0x020, "b", "Bright, biting bass distortion."),
        ("Blend Driver", "bassdrive", D_R2, 0x010, "b", "Drive with a clean blend."),
        ("Anvil Boost", "boost", B, 0x110, "b", "Clean boost for bass."),
        ("Saw Fuzz", "fuzz", G, 0x101, "", "Buzzing, ripping fuzz."),
        ("Dusk Drive", "od", G, 0x003, "", "Smooth, singing drive."),
        ("Brick Crunch", "dist", G, 0x001, "", "Chunky crunch."),
        ("Pepper Drive", "od", 0, 0x001, "", "Hot, peppery overdrive."),
        ("Midnight Dist", "dist", 0, 0x101, "", "Dark, heavy distortion."),
        ("Hive Fuzz", "fuzz", 0, 0x002, "", "Buzzing swarm of fuzz."),
        ("Torch Boost", "boost", 0, 0x100, "", "Boost with a bright edge."),
        ("Quarry Drive", "od", 0, 0x200, "", "Raw, stony overdrive."),
        ("Volcano Dist", "dist", 0, 0x201, "", "Explosive distortion."),
        ("Growler Drive", "bassdrive", 0, 0x020, "b", "Growling bass drive."),
        ("Bass Push", "boost", 0, 0x010, "b", "Clean boost for bass."),
        ("Back Road", "od", 0, 0x003, "", "Dusty, loose overdrive."),
        ("Splinter Fuzz", "fuzz", 0, 0x101, "", "Splintered, gated fuzz."),
        ("Salt Clip", "clip", 0, 0x002, "", "Crisp clipping."),
        ("Oct Grinder", "octfuzz", 0, 0x120, "b", "Octave fuzz for bass."),
    ],
    3: [
        ("Copper Combo", "amp", G, 0x101, "", "Glassy clean combo."),
        ("Glass Clean", "amp", G, 0x101, "", "Sparkling clean amplifier."),
        ("Harbor Clean", "amp", G, 0x001, "", "Round, warm clean."),
        ("Suede Crunch", "amp", G, 0x101, "", "Soft crunch that cleans up."),
        ("Ember Stack", "leadamp", G, 0x101, "", "Classic stack roar."),
        ("Iron Lead", "leadamp", G, 0x001, "", "Tight lead channel."),
        ("Storm Lead", "leadamp", G, 0x101, "", "Saturated lead stack."),
        ("Granite Gain", "leadamp", G, 0x003, "", "Very high gain."),
        ("Violet Glow", "amp", G, 0x002, "", "Chiming, glowing combo."),
        ("Meadow Chime", "amp", G, 0x101, "", "Bright, jangly combo."),
        ("Prairie Twang", "amp", G, 0x101, "", "Snappy clean for twang."),
        ("Cobalt Drive", "amp", G, 0x201, "", "Mid-gain amplifier with bite."),
        ("Smoky Combo", "amp", G, 0x002, "", "Dark, smoky combo."),
        ("Ash Combo", "amp", G, 0x001, "", "Small combo pushed hard."),
        ("Thunder Stack", "leadamp", G, 0x101, "", "Huge, loud stack."),
        ("Brass Lead", "leadamp", G, 0x203, "", "Brassy lead amplifier."),
        ("Paper Cone", "amp", G, 0x102, "", "Lo-fi little amplifier."),
        ("Marble Clean", "amp", G_B2, 0x101, "", "Stiff, hi-fi clean."),
        ("Lamp Combo", "amp", G, 0x100, "", "Warm lamp-lit combo."),
        ("Needle Lead", "leadamp", G, 0x200, "", "Focused, piercing lead."),
        ("Granite Stack", "bassamp", B, 0x110, "b", "Big bass stack."),
        ("Oak Bass", "bassamp", B, 0x110, "b", "Woody vintage bass amplifier."),
        ("Walnut Bass", "bassamp", B, 0x010, "b", "Warm bass combo."),
        ("Deep Well", "bassamp", B, 0x110, "b", "Deep, round bass tone."),
        ("Boulder Bass", "bassamp", B, 0x020, "b", "Heavy, driven bass amplifier."),
        ("Steel Low", "bassamp", B, 0x110, "b", "Clean, punchy bass amplifier."),
        ("Cellar Bass", "bassamp", B, 0x010, "b", "Dark bass amplifier."),
        ("Foghorn", "bassamp", B2, 0x120, "b", "Massive low end."),
        ("Tidewater Bass", "bassamp", B, 0x110, "b", "Smooth bass amplifier."),
        ("Magma Bass", "bassamp", B2, 0x020, "b", "Overdriven bass stack."),
        ("Timber Bass", "bassamp", B, 0x010, "b", "Woody, old bass combo."),
        ("Quarry Bass", "bassamp", D_R2, 0x110, "b", "Gritty bass amplifier."),
        ("Harvest Clean", "amp", 0, 0x001, "", "Open, airy clean."),
        ("Amber Crunch", "amp", 0, 0x101, "", "Crunch with a warm glow."),
        ("Midnight Lead", "leadamp", 0, 0x002, "", "Dark, heavy lead."),
        ("Orbit Stack", "leadamp", 0, 0x201, "", "Wide, roaring stack."),
        ("Raven Gain", "leadamp", 0, 0x003, "", "Black, high-gain amplifier."),
        ("Slate Chime", "amp", 0, 0x101, "", "Clean with a chiming top."),
        ("Dune Combo", "amp", 0, 0x001, "", "Dry, dusty combo."),
        ("Scarlet Lead", "leadamp", 0, 0x102, "", "Hot, singing lead."),
        ("Fjord Clean", "amp", 0, 0x100, "", "Cool, deep clean."),
        ("Pewter Crunch", "amp", 0, 0x200, "", "Grey, gritty crunch."),
        ("Cinder Lead", "leadamp", 0, 0x100, "", "Smouldering lead amplifier."),
        ("Summit Stack", "leadamp", 0, 0x200, "", "Top of the gain range."),
        ("Willow Combo", "amp", 0, 0x002, "", "Soft, bending clean."),
        ("Basalt Bass", "bassamp", 0, 0x010, "b", "Solid, heavy bass amplifier."),
        ("Anchor Bass", "bassamp", 0, 0x110, "b", "Steady, deep bass amplifier."),
        ("Harbor Low", "bassamp", 0, 0x100, "b", "Round, warm bass amplifier."),
        ("Kiln Bass", "bassamp", 0, 0x020, "b", "Hot, fired-up bass amplifier."),
        ("Bedrock Bass", "bassamp", 0, 0x120, "b", "Bass amplifier built on the low end."),
        ("Trench Bass", "bassamp", 0, 0x200, "b", "Low, dug-in bass tone."),
        ("Keel Bass", "bassamp", 0, 0x010, "b", "Balanced, even bass amplifier."),
    ],
    4: [
        ("Frost Chorus", "chorus", ALL, 0x111, "", "Clear, shimmering chorus."),
        ("Silver Chorus", "chorus", G, 0x101, "", "Bright, wide chorus."),
        ("Lagoon Chorus", "chorus", G, 0x001, "", "Deep, watery chorus."),
        ("Choir Ensemble", "ensemble", G, 0x101, "", "Many voices at once."),
        ("Mist Ensemble", "ensemble", G_B2, 0x002, "", "Soft, misty ensemble."),
        ("Jet Flanger", "flanger", ALL, 0x111, "", "Sweeping jet flanger."),
        ("Comet Flanger", "flanger", G, 0x001, "", "Fast, metallic flanger."),
        ("Tidal Phaser", "phaser", ALL, 0x111, "", "Rolling phaser."),
        ("Swirl Phaser", "phaser", G, 0x101, "", "Deep, swirling phaser."),
        ("Orbit Phaser", "phaser", G, 0x003, "", "Many-stage phaser."),
        ("Pulse Tremolo", "tremolo", G, 0x101, "", "Steady volume pulse."),
        ("Heartbeat Trem", "tremolo", G, 0x001, "", "Throbbing tremolo."),
        ("Chop Gate", "slicer", G, 0x201, "", "Chops the sound in rhythm."),
        ("Stutter Slice", "slicer", G_B2, 0x102, "", "Stuttering rhythmic cuts."),
        ("Warble Vibe", "vibrato", G, 0x101, "", "Warbling pitch vibrato."),
        ("Queasy Vibe", "vibrato", G, 0x002, "", "Slow, seasick vibrato."),
        ("Spin Drum", "rotary", G, 0x101, "", "Spinning speaker cabinet."),
        ("Merry Rotor", "rotary", G, 0x003, "", "Rotor with a lively horn."),
        ("Bell Ring", "ringmod", G, 0x101, "", "Bell-like ring modulator."),
        ("Robot Ring", "ringmod", G, 0x002, "", "Metallic, robotic tones."),
        ("Leap Pitch", "pitch", ALL, 0x111, "", "Shifts the pitch by an interval."),
        ("Twin Octave", "octave", ALL, 0x111, "", "Octaves below and above."),
        ("Chord Harmony", "harmony", G, 0x101, "", "Adds a voice in key."),
        ("Glide Pitch", "pedalpitch", Z1ARE, 0, "", "Pitch bend played with the pedal."),
        ("Dive Pedal", "pedalpitch", Z1ARE, 0, "", "Dives down with the pedal."),
        ("Bass Dive", "pedalpitch", D1UVA, 0, "b", "Pedal pitch bend for bass."),
        ("Wide Detune", "detune", ALL, 0x111, "", "Slightly detuned double."),
        ("Dual Voice", "dualvoice", G, 0x201, "", "Two shifted voices, one page each."),
        ("Deep Chorus", "chorus", B, 0x110, "b", "Chorus that leaves the low end."),
        ("Bass Jet", "flanger", B, 0x010, "b", "Flanger for bass."),
        ("Sub Octave", "octave", B, 0x110, "b", "Octave below for bass."),
        ("Low Tremolo", "tremolo", B2, 0x120, "b", "Tremolo for bass."),
        ("Murk Phaser", "phaser", B, 0x020, "b", "Murky phaser for bass."),
        ("Root Harmony", "harmony", D_R2, 0x020, "b", "Harmony voice for bass."),
        ("Aurora Chorus", "chorus", 0, 0x003, "", "Lush, glowing chorus."),
        ("Prism Chorus", "chorus", 0, 0x100, "", "Chorus split in colours."),
        ("Whirl Flanger", "flanger", 0, 0x002, "", "Whirling flanger."),
        ("Rocket Flanger", "flanger", 0, 0x201, "", "Deep, roaring flanger."),
        ("Drift Phaser", "phaser", 0, 0x100, "", "Slowly drifting phaser."),
        ("Shiver Trem", "tremolo", 0, 0x003, "", "Shivering tremolo."),
        ("Morse Slice", "slicer", 0, 0x002, "", "Dots and dashes in rhythm."),
        ("Wobble", "vibrato", 0, 0x100, "", "Wobbly vibrato."),
        ("Ferris Rotor", "rotary", 0, 0x201, "", "Big, slow rotor."),
        ("Clang Ring", "ringmod", 0, 0x003, "", "Clanging ring modulator."),
        ("Up Octave", "octave", 0, 0x101, "", "Octave above."),
        ("Fifth Stack", "harmony", 0, 0x002, "", "Stacks fifths in key."),
        ("Thick Detune", "detune", 0, 0x100, "", "Thick detuned double."),
        ("Bass Ensemble", "ensemble", 0, 0x010, "b", "Ensemble for bass."),
        ("Low Vibe", "vibrato", 0, 0x020, "b", "Vibrato for bass."),
    ],
    5: [
        ("Glass Delay", "delay", ALL, 0x111, "", "Clean digital delay."),
        ("Gorge Echo", "delay", G, 0x101, "", "Long, wide echo."),
        ("Valley Delay", "delay", G, 0x001, "", "Dark, soft repeats."),
        ("Bucket Echo", "analog", ALL, 0x111, "", "Warm bucket-brigade echo."),
        ("Dusty Tape", "tape", G, 0x101, "", "Tape echo with wow."),
        ("Reel Echo", "tape", G, 0x003, "", "Worn tape echo."),
        ("Mirror Delay", "reverse", G, 0x101, "", "Reversed repeats."),
        ("Rewind", "reverse", G, 0x002, "", "Backwards swells."),
        ("Bounce Delay", "pingpong", ALL, 0x111, "", "Repeats bounce left and right."),
        ("Seesaw Echo", "pingpong", G, 0x201, "", "Rocking stereo echo."),
        ("Wavy Delay", "moddelay", G, 0x101, "", "Repeats with a gentle sway."),
        ("Drift Echo", "moddelay", G_B2, 0x102, "", "Drifting, detuned repeats."),
        ("Rain Taps", "multitap", G, 0x101, "", "Several taps like rain."),
        ("Scatter Taps", "multitap", G, 0x002, "", "Scattered taps."),
        ("Filter Echo", "filterdelay", G, 0x101, "", "Filtered repeats."),
        ("Sweep Echo", "filterdelay", G, 0x003, "", "Resonant, sweeping repeats."),
        ("Duck Delay", "ducking", G, 0x101, "", "Repeats that wait for a pause."),
        ("Slap Echo", "analog", G, 0x001, "", "Short slapback echo."),
        ("Low Echo", "delay", B, 0x110, "b", "Delay for bass."),
        ("Deep Echo", "analog", B, 0x010, "b", "Warm echo for bass."),
        ("Sub Repeat", "delay", B2, 0x120, "b", "Tight repeats for bass."),
        ("Tape Bass", "tape", D_R2, 0x020, "b", "Tape echo for bass."),
        ("Star Delay", "delay", G, 0x203, "", "Bright, long delay."),
        ("Relay Echo", "pingpong", G, 0x002, "", "Echo passed between the sides."),
        ("Tunnel Echo", "delay", 0, 0x100, "", "Echo down a long tunnel."),
        ("Orbit Delay", "moddelay", 0, 0x003, "", "Circling modulated delay."),
        ("Chalk Echo", "analog", 0, 0x201, "", "Dry, dusty echo."),
        ("Loop Back", "reverse", 0, 0x100, "", "Reversed loops."),
        ("Cassette Echo", "tape", 0, 0x002, "", "Small tape echo."),
        ("Radar Taps", "multitap", 0, 0x201, "", "Pinging taps."),
        ("Bass Bounce", "pingpong", 0, 0x010, "b", "Stereo echo for bass."),
        ("Murk Delay", "filterdelay", 0, 0x020, "b", "Dark, filtered echo for bass."),
    ],
    6: [
        ("Grand Hall", "hall", ALL, 0x111, "", "Large concert hall."),
        ("Stone Hall", "hall", G, 0x101, "", "Hard, bright hall."),
        ("Attic Room", "room", ALL, 0x111, "", "Small wooden room."),
        ("Bright Room", "room", G, 0x001, "", "Lively room."),
        ("Coil Spring", "spring", G, 0x101, "", "Amplifier spring reverb."),
        ("Drip Spring", "spring", G, 0x002, "", "Dripping, splashy spring."),
        ("Steel Plate", "plate", ALL, 0x111, "", "Smooth plate reverb."),
        ("Brass Plate", "plate", G, 0x003, "", "Warm, dense plate."),
        ("Chapel", "hall", G, 0x101, "", "Tall stone chapel."),
        ("Glow Verb", "shimmer", G_B2, 0x102, "", "Tail that rises in pitch."),
        ("Vapour Verb", "shimmer", G, 0x201, "", "Airy, rising tail."),
        ("Snap Verb", "gated", G, 0x101, "", "Reverb cut off short."),
        ("Wave Verb", "modverb", G, 0x002, "", "Tail that sways."),
        ("Early Air", "early", ALL, 0x111, "", "Just the first reflections."),
        ("Small Box", "early", G, 0x001, "", "Tiny, close space."),
        ("Bass Room", "room", B, 0x110, "b", "Room that keeps the bass clear."),
        ("Low Plate", "plate", B, 0x010, "b", "Plate for bass."),
        ("Cellar Verb", "hall", B2, 0x120, "b", "Deep cellar reverb."),
        ("Ravine Verb", "hall", 0, 0x003, "", "Long, open ravine."),
        ("Closet", "room", 0, 0x100, "", "Very small room."),
        ("Tin Spring", "spring", 0, 0x201, "", "Thin, tinny spring."),
        ("Marble Plate", "plate", 0, 0x100, "", "Bright, hard plate."),
        ("Ice Verb", "shimmer", 0, 0x002, "", "Frozen, glittering tail."),
        ("Slam Gate", "gated", 0, 0x020, "b", "Gated reverb for bass."),
    ],
}

# The bass amplifier that firmware 1.30 of the bass 1on models revised: the
# revision keeps the id and carries the higher version, so a pedal with 1.30
# reads the revision and older firmware the first entry.
REVISED = ("Granite Stack", "bassamp130", 2 * B)

# The ZivuvOzoru pedals store an empty unit under three ids; the last two
# are never offered for a chain.
ZO_BYPASSES = [(0x00000000, DU50V | RA60Z | RU70ROZ, True),
               (0x40000001, RA60Z, False), (0x40000002, RU70ROZ, False)]

# ---------------------------------------------------------------------------
# Building the records
# ---------------------------------------------------------------------------


class Effect:
    def __init__(self, effect_id, name, ver, desc, params, kind, group, visible=True, pset=1,
                 dsp=0.0):
        self.id = effect_id
        self.name = name
        self.ver = ver
        self.desc = desc
        self.params = params
        self.kind = kind
        self.group = group
        self.visible = visible
        self.pset = pset
        self.dsp = dsp


def bypass_param():
    return Param("None", 0, 0, 0, "", invisible=True)


def digits(ver):
    return [(ver >> (4 * k)) & 0xF for k in range(8)]


def make_id(family, group, id_class, serial, ver, kind, bass):
    """Group in bits 17 to 22, the kind's class in bits 8 to 10, a running
    number within group and class in bits 0 to 4; bit 5 marks bass effects,
    bit 30 effects of a single model group. On the 1on bit 6 marks the
    pedal-driven effects and bit 28 effects that came with firmware 1.30."""
    assert serial < 32, (family, group, id_class)
    effect_id = group << 17 | id_class << 8 | serial
    if bass:
        effect_id |= 1 << 5
    if sum(1 for d in digits(ver) if d) == 1:
        effect_id |= 1 << 30
    if family == ONE_ON:
        if kind in PEDAL_KINDS:
            effect_id |= 1 << 6
        if 2 in digits(ver):
            effect_id |= 1 << 28
    return effect_id


def build_catalogue(family):
    groups = []
    for group_id, group_name in GROUPS:
        effects = []
        if group_id == 0:
            if family == ONE_ON:
                effects.append(Effect(0, "Bypass", ALL, "No effect in this unit.",
                                      [bypass_param()], None, 0))
            else:
                for effect_id, ver, visible in ZO_BYPASSES:
                    effects.append(Effect(effect_id, "Bypass", ver, "No effect in this unit.",
                                          [bypass_param()], None, 0, visible=visible))
            groups.append((group_id, group_name, effects))
            continue
        serials = {}
        for name, kind, ver41, ver43, flags, desc in ROWS[group_id]:
            ver = ver41 if family == ONE_ON else ver43
            if not ver:
                continue
            maker, id_class, dsp = KINDS[kind]
            serial = serials.get(id_class, 0)
            serials[id_class] = serial + 1
            effect_id = make_id(family, group_id, id_class, serial, ver, kind, "b" in flags)
            seed = zlib.crc32(name.encode("utf-8"))
            effects.append(Effect(effect_id, name, ver, desc, maker(family, seed), kind, group_id,
                                  pset=2 if kind in PAGED_KINDS else 1, dsp=dsp))
            if family == ONE_ON and name == REVISED[0]:
                _, revised_kind, revised_ver = REVISED
                revised_maker, _, revised_dsp = KINDS[revised_kind]
                effects.append(Effect(effect_id, name, revised_ver,
                                      desc + " Three-way voicing from firmware 1.30.",
                                      revised_maker(family, seed), revised_kind, group_id,
                                      dsp=revised_dsp))
        groups.append((group_id, group_name, effects))
    return groups


# ---------------------------------------------------------------------------
# Writing
# ---------------------------------------------------------------------------


def fmt_decimal(value, places):
    """The whole number toward zero, a "-" for every negative value, the fraction
    in the given number of digits, or a single 0 when it is zero."""
    scale = 10 ** places
    scaled = int(round(abs(value) * scale))
    whole, fraction = divmod(scaled, scale)
    text = "%d.%s" % (whole, "0" if fraction == 0 else "%0*d" % (places, fraction))
    return ("-" if value < 0 else "") + text


def attrs(pairs):
    return "".join(' %s="%s"' % (k, escape(str(v), {'"': "&quot;"})) for k, v in pairs)


def param_xml(family, p, indent):
    pairs = [("name", p.name), ("type", p.type)]
    if p.invisible:
        pairs.append(("invisible", 1))
    if p.off_on:
        pairs.append(("off_on", 1))
    pairs += [("max", p.max), ("def", p.default)]
    if p.disp != 0.0:
        pairs.append(("disp", fmt_decimal(p.disp, 2)))
    if p.step != 1.0:
        pairs.append(("step", fmt_decimal(p.step, 2)))
    if p.no_zero:
        pairs.append(("no_zero", 1))
    if p.pedal and family == ONE_ON:  # only the 1on pedals have an expression pedal
        pairs.append(("p", 1))
    if p.tempo:
        pairs.append(("tempo", p.tempo))
    if p.label:
        pairs.append(("label", p.label))
    pairs.append(("desc", p.desc))
    children = []
    if p.type in (2, 3):
        children += ["<enum%s/>" % attrs([("val", v), ("disp", t)]) for v, t in p.choices]
    if p.values:
        children.append("<list%s/>" % attrs([("val", ",".join(p.values))]))
    if not children:
        return ["%s<param%s/>" % (indent, attrs(pairs))]
    return (["%s<param%s>" % (indent, attrs(pairs))] +
            ["%s  %s" % (indent, c) for c in children] + ["%s</param>" % indent])


def effect_xml(family, e, indent):
    pairs = [("id", "0x%08x" % e.id), ("name", e.name)]
    if not e.visible:
        pairs.append(("vis", 0))
    pairs += [("ver", "0x%08x" % e.ver), ("dsp", fmt_decimal(e.dsp, 4)), ("desc", e.desc)]
    if e.pset != 1:
        pairs.append(("pset", e.pset))
    lines = ["%s<effect%s>" % (indent, attrs(pairs))]
    for p in e.params:
        lines += param_xml(family, p, indent + "  ")
    return lines + ["%s</effect>" % indent]


def catalogue_xml(family, groups):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "",
             "<!-- Effect catalogue of the %s family. Written by "
             "resources/make_classic_catalogues.py: change the script, not this file. -->"
             % family, "", "<effects>"]
    for group_id, group_name, effects in groups:
        lines.append("  <group%s>" % attrs([("id", group_id), ("name", group_name)]))
        for e in effects:
            lines += effect_xml(family, e, "    ")
        lines.append("  </group>")
    lines.append("</effects>")
    return ("\n".join(lines) + "\n").encode("utf-8")


# ---------------------------------------------------------------------------
# Pictures
# ---------------------------------------------------------------------------

PICTURE_W, PICTURE_H = 60, 40
GROUP_COLOURS = {0: "#7A808C", 1: "#2E8C6A", 2: "#C8453B", 3: "#8C5A2E", 4: "#3A6FB0",
                 5: "#6A4FA3", 6: "#2E7A8C"}
# Accents tell the effects of one group apart: the stripe of a pedal, the
# control panel of an amplifier.
ACCENTS = ["#F2E6C8", "#D9DDE3", "#2A2D33", "#E0B04A", "#F4F4F0", "#B8C9A0"]
KNOB = art.rgb("#1E2128")
LED_ON = art.rgb("#FF5A3C")


def shade(colour, seed):
    """A small, repeatable variation of the group colour per effect."""
    t = ((seed >> 8) % 7 - 3) * 0.05
    return art.mix(colour, art.WHITE if t > 0 else art.BLACK, abs(t))


def knob(c, x, y, r, angle, cap=KNOB):
    c.draw(art.sd_circle(x, y, r), cap)
    a = art.polar(x, y, r * 0.25, angle)
    b = art.polar(x, y, r * 0.8, angle)
    pointer = art.WHITE if sum(cap[:3]) < 1.5 else KNOB
    c.draw(art.sd_capsule(a[0], a[1], b[0], b[1], 1.0), pointer)


def bypass_picture():
    c = art.Canvas(PICTURE_W, PICTURE_H, 2)
    grey = art.rgb(GROUP_COLOURS[0])
    c.draw(art.sd_capsule(2, 20, 58, 20, 3), art.with_alpha(grey, 0.9))
    c.draw(art.sd_round_rect(14, 6, 46, 34, 5), art.with_alpha(art.WHITE, 0.6))
    c.draw(art.sd_capsule(16, 20, 44, 20, 3), grey)
    return c.png()


def amp_picture(effect, seed):
    c = art.Canvas(PICTURE_W, PICTURE_H, 2)
    colour = shade(art.rgb(GROUP_COLOURS[AMP_GROUP]), seed)
    body = art.sd_round_rect(3, 5, 57, 36, 3)
    c.draw(art.sd_translate(body, 0, 1.5), art.with_alpha(art.BLACK, 0.35), soft=2.0)
    c.draw(body, art.vertical(art.mix(colour, art.WHITE, 0.15), art.mix(colour, art.BLACK, 0.3),
                              5, 36))
    panel = art.rgb(ACCENTS[seed % len(ACCENTS)])
    c.draw(art.sd_round_rect(6, 8, 54, 17, 1.5), panel)
    visible = [p for p in effect.params if not p.invisible][:6]
    for k, p in enumerate(visible):
        x = 10 + k * 8
        cap = KNOB if sum(panel[:3]) > 1.5 else art.rgb("#C4CAD4")
        knob(c, x, 12.5, 3.0, -220 + 260 * p.default / max(1, p.max), cap)
    grille = art.mix(colour, art.BLACK, 0.45)
    c.draw(art.sd_round_rect(6, 20, 54, 33, 1.5), grille)
    for k in range(5):
        y = 22 + k * 2.6
        c.draw(art.sd_capsule(8, y, 52, y, 0.6), art.with_alpha(art.WHITE, 0.12))
    bass = effect.id & (1 << 5)
    if bass:
        c.draw(art.sd_circle(30, 26.5, 5), art.with_alpha(art.BLACK, 0.5))
    return c.png()


def pedal_picture(effect, seed):
    c = art.Canvas(PICTURE_W, PICTURE_H, 2)
    colour = shade(art.rgb(GROUP_COLOURS[effect.group]), seed)
    body = art.sd_round_rect(11, 2, 49, 38, 4)
    c.draw(art.sd_translate(body, 0, 1.5), art.with_alpha(art.BLACK, 0.35), soft=2.0)
    c.draw(body, art.vertical(art.mix(colour, art.WHITE, 0.2), art.mix(colour, art.BLACK, 0.25),
                              2, 38))
    accent = art.rgb(ACCENTS[seed % len(ACCENTS)])
    c.draw(art.sd_round_rect(11, 16.5, 49, 22.5, 0.5), art.with_alpha(accent, 0.8))
    visible = [p for p in effect.params if not p.invisible and p.type in (1, 4)][:4]
    if not visible:
        visible = effect.params[:1]
    count = len(visible)
    span = 26.0
    for k, p in enumerate(visible):
        x = 30 - span / 2 + (span * k / (count - 1) if count > 1 else span / 2)
        knob(c, x, 10, 3.6, -220 + 260 * p.default / max(1, p.max))
    if effect.kind in PEDAL_KINDS:
        # A treadle instead of a footswitch.
        c.draw(art.sd_round_rect(16, 17, 44, 35, 2), art.with_alpha(art.BLACK, 0.55))
        for k in range(4):
            y = 20 + k * 4
            c.draw(art.sd_capsule(19, y, 41, y, 0.8), art.with_alpha(art.WHITE, 0.25))
    else:
        c.draw(art.sd_circle(30, 28, 5.5), art.rgb("#C4CAD4"))
        c.draw(art.sd_circle(30, 28, 3.5), art.rgb("#8F96A3"))
        c.draw(art.sd_circle(30, 19.5, 1.5), LED_ON)
    return c.png()


def picture(effect):
    seed = zlib.crc32(effect.name.encode("utf-8"))
    if effect.group == 0:
        return bypass_picture()
    if effect.group == AMP_GROUP:
        return amp_picture(effect, seed)
    return pedal_picture(effect, seed)


def pictures_archive(catalogues):
    """One picture per effect name; a name shared by several effects (the
    bypass entries, an effect of both families) is drawn from its first
    occurrence."""
    first = {}
    for family in (ONE_ON, ZIVUVOZORU):
        for _, _, effects in catalogues[family]:
            for e in effects:
                first.setdefault(e.name, e)
    entries = [(name + ".png", picture(first[name]), False) for name in sorted(first)]
    return art.make_zip(entries), sorted(first)


# ---------------------------------------------------------------------------
# Checking what was written, by the reader's rules
# ---------------------------------------------------------------------------


class CatalogueError(Exception):
    pass


def read_hex(text):
    value = 0
    for ch in text or "":
        if ch in "0123456789abcdefABCDEF":
            value = (value << 4 | int(ch, 16)) & 0xFFFFFFFF
    return value


def read_int(text):
    text = (text or "").lstrip()
    sign = 1
    if text.startswith("-"):
        sign, text = -1, text[1:]
    digits_text = ""
    for ch in text:
        if not ch.isdigit():
            break
        digits_text += ch
    return sign * int(digits_text) if digits_text else 0


def check_catalogue(family, data, expected):
    """Reads the document as the program does and checks it against the
    packed patch fields. Returns the number of groups and effect elements and
    the names."""
    def fail(message):
        raise CatalogueError("%s catalogue: %s" % (family, message))

    root = ElementTree.fromstring(data)
    if root.tag != "effects":
        fail("root is <%s>" % root.tag)
    group_elements = root.findall("group")
    if [read_int(g.get("id")) for g in group_elements] != [gid for gid, _ in GROUPS]:
        fail("groups out of order")
    field_max = PARAM_FIELD_MAX[family]
    names = set()
    elements = 0
    duplicates = []
    for g in group_elements:
        gid = read_int(g.get("id"))
        seen = {}
        for e in g.findall("effect"):
            elements += 1
            eid = read_hex(e.get("id"))
            name = e.get("name", "")
            ver = read_hex(e.get("ver"))
            names.add(name)
            where = "%s (0x%08x)" % (name, eid)
            if eid & ~ID_BITS[family]:
                fail("%s uses id bits 0x%08x the patch does not carry"
                     % (where, eid & ~ID_BITS[family]))
            if eid == 0 and gid != 0:
                fail("id 0 outside group 0")
            if ver == 0:
                fail("%s has no version" % where)
            if eid in seen:
                duplicates.append((gid, eid, seen[eid], ver))
            seen.setdefault(eid, ver)
            if e.get("desc") is None:
                fail("%s has no description" % where)
            params = e.findall("param")
            if len(params) > 9:
                fail("%s has %d parameters, a unit holds 9" % (where, len(params)))
            pset = read_int(e.get("pset")) if e.get("pset") is not None else 1
            if pset == 2 and (len(params) - 1) % 2:
                fail("%s: two pages need an even number of parameters before the selector"
                     % where)
            if gid == AMP_GROUP and (len(params) < 8 or params[7].get("name") != "Cabinet"):
                fail("%s: an amplifier's parameter 8 must be its cabinet" % where)
            for index, p in enumerate(params):
                check_param(family, fail, "%s parameter %d" % (where, index + 1), p,
                            field_max[index], gid == AMP_GROUP and index == 7)
    if duplicates != expected["duplicates"]:
        fail("ids listed twice: %s" % [(g, "0x%08x" % i, "0x%x" % a, "0x%x" % b)
                                       for g, i, a, b in duplicates])
    return len(group_elements), elements, names


def check_param(family, fail, where, p, field_max, is_cabinet):
    kind = read_int(p.get("type"))
    maximum = read_int(p.get("max"))
    default = read_int(p.get("def"))
    if kind not in (0, 1, 2, 3, 4):
        fail("%s has type %d" % (where, kind))
    if not 0 <= default <= maximum:
        fail("%s: default %d outside 0..%d" % (where, default, maximum))
    if maximum > field_max:
        fail("%s: maximum %d does not fit the field (%d)" % (where, maximum, field_max))
    if family == ONE_ON and read_int(p.get("p")) > 0 and maximum > PEDAL_RANGE_MAX:
        fail("%s: pedal range %d does not fit 8 bits" % (where, maximum))
    step_text = p.get("step")
    if step_text is not None:
        step = float(step_text)
        if round(step * 10) / 10 != step or step <= 0.05:
            fail("%s: step %s changes when read" % (where, step_text))
    enums = [(read_int(x.get("val")), x.get("disp", "")) for x in p.findall("enum")]
    lists = p.findall("list")
    if kind in (2, 3):
        values = [v for v, _ in enums]
        if len(set(values)) != len(values) or default not in values:
            fail("%s: choices %s, default %d" % (where, values, default))
        if max(values) > field_max or min(values) < 0:
            fail("%s: a choice does not fit the field" % where)
        if kind == 3 and (len(enums) < 2 or values[:2] != [0, 1]):
            fail("%s: a switch needs the choices 0 and 1" % where)
    elif enums:
        fail("%s: choices on a parameter of type %d" % (where, kind))
    if kind == 4:
        if len(lists) != 1:
            fail("%s: a list parameter needs one list" % where)
        entries = lists[0].get("val", "").strip().replace(" ", "").split(",")
        if len(entries) != maximum + 1:
            fail("%s: %d list entries for maximum %d" % (where, len(entries), maximum))
    elif lists:
        fail("%s: a list on a parameter of type %d" % (where, kind))
    tempo = read_int(p.get("tempo"))
    if tempo:
        if kind != 1 or tempo not in TEMPO_TABLE_LENGTHS:
            fail("%s: tempo %d" % (where, tempo))
        step = float(p.get("step") or 1.0)
        offset = float(p.get("disp") or 0.0)
        first_synced = round(maximum * step + offset) - TEMPO_TABLE_LENGTHS[tempo] + 1
        if first_synced <= offset + step:
            fail("%s: the tempo zone leaves no plain values" % where)
    if is_cabinet and family == ZIVUVOZORU:
        if any(v % 16 for v, _ in enums):
            fail("%s: ZivuvOzoru cabinet codes are multiples of 16" % where)


def read_as_model(data, mask, level):
    """The effects a model keeps (group id -> effect ids), by the reader's
    version rule."""
    root = ElementTree.fromstring(data)
    kept = {}
    for g in root.findall("group"):
        chosen = []
        for e in g.findall("effect"):
            eid = read_hex(e.get("id"))
            v = read_hex(e.get("ver")) & mask
            if v == 0 or v > level:
                continue
            for k, (other, other_v) in enumerate(chosen):
                if other == eid:
                    if other_v < v:
                        chosen[k] = (eid, v)
                    break
            else:
                chosen.append((eid, v))
        if chosen:
            kept[read_int(g.get("id"))] = chosen
    return kept


def check_models(family, data):
    lines = []
    for model, mask, level in MODEL_READINGS[family]:
        kept = read_as_model(data, mask, level)
        if sorted(kept) != [gid for gid, _ in GROUPS]:
            raise CatalogueError("%s: %s misses groups %s" % (family, model, sorted(
                set(gid for gid, _ in GROUPS) - set(kept))))
        total = sum(len(v) for v in kept.values())
        lines.append("  %-16s %3d effects  (%s)" % (
            model, total, ", ".join("%d:%d" % (gid, len(kept[gid])) for gid in sorted(kept))))
    return lines


# ---------------------------------------------------------------------------
# Main
# ---------------------------------------------------------------------------


def resource_paths():
    paths = {}
    with open(os.path.join(HERE, art.TABLE_NAME), encoding="utf-8") as table:
        for line in table:
            if line.startswith("#") or "\t" not in line:
                continue
            rid, relative = line.rstrip("\n").split("\t", 1)
            paths[int(rid)] = relative
    return {rid: paths[rid] for rid in (PICTURES_ID, ONE_ON_ID, ZIVUVOZORU_ID)}


def main():
    paths = resource_paths()
    catalogues = {ONE_ON: build_catalogue(ONE_ON), ZIVUVOZORU: build_catalogue(ZIVUVOZORU)}
    documents = {family: catalogue_xml(family, catalogues[family]) for family in catalogues}

    revised_id = next(e.id for _, _, es in catalogues[ONE_ON] for e in es
                      if e.name == REVISED[0])
    expected = {ONE_ON: {"duplicates": [(AMP_GROUP, revised_id, B, REVISED[2])]},
                ZIVUVOZORU: {"duplicates": []}}
    all_names = set()
    report = []
    try:
        for family in (ONE_ON, ZIVUVOZORU):
            groups, elements, names = check_catalogue(family, documents[family],
                                                      expected[family])
            all_names |= names
            ids = len({read_hex(e.get("id"))
                       for e in ElementTree.fromstring(documents[family]).iter("effect")})
            report.append("%s: %d groups, %d effects, %d ids, %d names"
                          % (family, groups, elements, ids, len(names)))
            report += check_models(family, documents[family])
    except CatalogueError as error:
        sys.exit(str(error))

    archive, picture_names = pictures_archive(catalogues)
    if set(picture_names) != all_names:
        sys.exit("pictures and effect names differ")
    report.append("pictures: %d, %d bytes" % (len(picture_names), len(archive)))

    changed = 0
    for rid, data in ((ONE_ON_ID, documents[ONE_ON]), (ZIVUVOZORU_ID, documents[ZIVUVOZORU]),
                      (PICTURES_ID, archive)):
        if art.write_if_changed(os.path.join(HERE, paths[rid]), data):
            changed += 1
    print("\n".join(report))
    print("duplicated 1on id: 0x%08x (%s)" % (revised_id, REVISED[0]))
    print("%d files written" % changed)


if __name__ == "__main__":
    main()
