#!/usr/bin/env python3
"""Writes the effect catalogue of the n and FOUR pedals, the pictures of its
effects, one module file per installable effect and a small effect library.

Run from the repository root:

    python3 resources/make_zxn_catalogue.py

It writes four resources at the paths resources/resources.tsv gives them:

    50  effect library: per model, the modules that exist and their versions
    51  ZIP archive, one PNG picture per effect, named by the effect id in
        lower-case hexadecimal without leading zeros ("0.png", "1000010.png")
    52  ZIP archive, one module file per installable effect, named by its
        "file_name" (an 8.3 name ending ".VD2")
    53  effect catalogue of the family

make_resources.py marks the four as kept and leaves them alone. The output is
deterministic. Before writing anything the script reads the catalogue back by
the reader's rules and checks it against the patch record of the family: every
id fits the unit record's 29-bit id field, every parameter maximum fits the bit
field its position is stored in, an effect has at most 17 parameters, module
file names are 8.3 names of at most 12 characters, and every group, every
model generation, both unit widths and every parameter type occur. It also
reads every module file it wrote back by the module reader's layout.

Only the Python standard library is used; the drawing helpers come from
make_resources.py.
"""

import json
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree
import zlib
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import make_resources as art  # noqa: E402  (needs the path above)

LIBRARY_ID = 50
PICTURES_ID = 51
MODULES_ID = 52
CATALOGUE_ID = 53

# ---------------------------------------------------------------------------
# Models
#
# "ver" holds one hexadecimal digit per model: the first firmware generation
# of that model that runs the effect (0: never). The reader keeps an effect
# when its digit is not 0 and not above the model's highest generation.
# ---------------------------------------------------------------------------

# (name, digit shift, generations the firmware can reach)
MODELS = [("V5i", 0, 3), ("V3Az", 4, 2), ("V3e", 8, 2), ("V3i", 12, 2),
          ("Z1u", 16, 1), ("R1Uv", 20, 1), ("V1a", 24, 1), ("R1Ov", 28, 1)]
FOUR_MODELS = ("Z1u", "R1Uv", "V1a", "R1Ov")


def ver_of(**digits):
    value = 0
    for name, shift, top in MODELS:
        digit = digits.get(name, 0)
        assert 0 <= digit <= top, (name, digit)
        value |= digit << shift
    return value


ALL = ver_of(V5i=1, V3Az=1, V3e=1, V3i=1, Z1u=1, R1Uv=1, V1a=1, R1Ov=1)
N_ALL = ver_of(V5i=1, V3Az=1, V3e=1, V3i=1)
N_GEN2 = ver_of(V5i=2, V3Az=2, V3e=2, V3i=2)
V5I_GEN3 = ver_of(V5i=3)
V5I_GEN3_V3I_GEN2 = ver_of(V5i=3, V3i=2)
FOUR = ver_of(Z1u=1, R1Uv=1, V1a=1, R1Ov=1)
GUITAR = ver_of(V5i=1, V3e=1, V3i=1, Z1u=1, V1a=1)
BASS = ver_of(V5i=1, V3Az=1, R1Uv=1, R1Ov=1)
MIXED = ver_of(V5i=2, V3Az=1, V3e=1, Z1u=1, R1Uv=1)  # 0x00110112
LATE = ver_of(V5i=2, V3Az=2, V3e=2, V3i=2, Z1u=1, V1a=1)

# ---------------------------------------------------------------------------
# The patch record: where parameter i of an effect is stored, and how wide
# that field is (parameters 1-5: 12 bits, 6-16: 8 bits, 17: 6 bits). The unit
# record's id field has 29 bits.
# ---------------------------------------------------------------------------

PARAM_FIELD_MAX = [4095] * 5 + [255] * 11 + [63]
MAX_PARAMS = 17
ID_LIMIT = 1 << 29

BYPASS_ID = 0
RHYTHM_ID = 0x1E000010
LOOPER_IDS = (0x1F000010, 0x1F000020, 0x1F000030, 0x1F000040)

GROUPS = [(0, "Bypass"), (1, "Dynamics"), (2, "Filter"), (3, "Overdrive / Distortion"),
          (4, "Amp simulator"), (5, "Cabinet"), (6, "Modulation"), (7, "Sfx"), (8, "Delay"),
          (9, "Reverb"), (11, "Pedal"), (20, "Rhythm and Looper")]
BUILT_IN_GROUPS = (0, 20)

# The short category a module file names itself with (11 bytes at most).
CATEGORY_CODES = {1: "DYNAMICS", 2: "FILTER", 3: "DRIVE", 4: "AMP", 5: "CABINET",
                  6: "MODULATION", 7: "SFX", 8: "DELAY", 9: "REVERB", 11: "PEDAL"}

# ---------------------------------------------------------------------------
# Parameters
# ---------------------------------------------------------------------------


class Param:
    def __init__(self, name, kind, maximum, default, desc, disp=0.0, pedal=False, label="",
                 choices=None, values=None, off_on=False, invisible=False, black=False):
        self.name = name
        self.type = kind
        self.max = maximum
        self.default = default
        self.desc = desc
        self.disp = disp
        self.pedal = pedal
        self.label = label
        self.choices = choices or []   # (value, text) of types 2 and 3
        self.values = values or []     # texts of type 4
        self.off_on = off_on
        self.invisible = invisible
        self.black = black


def num(name, maximum, default, desc, **kw):
    return Param(name, 1, maximum, default, desc, **kw)


def enum(name, texts, default, desc, values=None, pedal=False):
    values = values if values is not None else list(range(len(texts)))
    return Param(name, 2, max(values), default, desc, choices=list(zip(values, texts)),
                 pedal=pedal)


def switch(name, off, on, default, desc):
    return Param(name, 3, 1, default, desc, choices=[(0, off), (1, on)],
                 off_on=(off, on) == ("Off", "On"))


def listed(name, texts, default, desc):
    return Param(name, 4, len(texts) - 1, default, desc, values=texts)


def level(default=100):
    return num("Level", 150, default, "Output level of the effect.", pedal=True)


def mix(default=50):
    return num("Mix", 100, default, "Share of the effect in the output.", pedal=True, label="%")


def tone(default=50):
    return num("Tone", 100, default, "Darker to brighter.", pedal=True)


WAVES = ["Sine", "Triangle", "Square", "Saw Up", "Saw Down"]


def k_comp():
    return [num("Sense", 10, 6, "How strongly the effect follows the playing.", pedal=True),
            listed("Attack", ["Fast", "Slow"], 0, "How fast the compressor grips a note."),
            tone(), level()]


def k_gate():
    return [num("Threshold", 100, 20, "Level below which the gate closes.", pedal=True),
            num("Release", 20, 5, "How fast the gate closes."),
            switch("Mode", "Gate", "Duck", 0, "Gate silences quiet passages; Duck lowers loud ones."),
            level()]


def k_limiter():
    return [num("Threshold", 50, 30, "Level above which peaks are held down.", disp=-50.0,
                label="dB"),
            listed("Ratio", ["2:1", "4:1", "8:1", "10:1", "20:1", "Inf:1"], 2,
                   "How hard peaks above the threshold are held."),
            num("Release", 9, 4, "How fast the limiter lets go.", disp=1.0), level()]


def k_geq():
    """Sixteen bands and a level: the one effect with every parameter field."""
    bands = ["31Hz", "50Hz", "80Hz", "125Hz", "200Hz", "315Hz", "500Hz", "800Hz", "1.2kHz",
             "2kHz", "3.1kHz", "5kHz", "6.3kHz", "8kHz", "10kHz", "12.5kHz"]
    return [num(b, 24, 12, "Cut or boost around %s." % b, disp=-12.0, label="dB")
            for b in bands] + [num("Level", 60, 40, "Output level of the effect.", pedal=True)]


def k_autowah():
    return [num("Sense", 20, 10, "How strongly the sweep follows the playing.", disp=-10.0),
            num("Resonance", 10, 5, "Emphasis at the filter frequency."),
            switch("Direction", "Up", "Down", 0, "Sweep direction of a loud note."), mix(100),
            level()]


def k_step_filter():
    return [num("Rate", 49, 12, "Speed of the steps.", disp=1.0),
            num("Pattern", 15, 0, "Step pattern of the filter."),
            num("Resonance", 10, 6, "Emphasis at the filter frequency."),
            num("Depth", 100, 80, "Height of the steps.", pedal=True), level()]


def k_vowel():
    return [enum("Vowel", ["A", "E", "I", "O", "U"], 0, "Vowel the filter opens to."),
            num("Sense", 10, 6, "How strongly the filter follows the playing."),
            num("Resonance", 10, 7, "Emphasis at the filter frequency."), level()]


def k_tilt():
    return [num("Tilt", 20, 10, "Darker below the middle, brighter above it.", disp=-10.0,
                pedal=True),
            listed("Low Cut", ["Off", "40Hz", "80Hz", "120Hz", "160Hz"], 0, "Removes rumble."),
            listed("High Cut", ["Off", "4kHz", "6kHz", "8kHz", "10kHz", "12kHz"], 0,
                   "Removes fizz."), level()]


def k_drive():
    return [num("Gain", 100, 40, "Amount of drive.", pedal=True), tone(), level(),
            switch("Bass Cut", "Off", "On", 0, "Keeps the low end tight.")]


def k_fuzz():
    return [num("Fuzz", 100, 70, "Amount of fuzz.", pedal=True), tone(), level(),
            switch("Gate", "Off", "On", 0, "Cuts the hiss between notes.")]


def k_boost():
    return [num("Boost", 30, 12, "Gain added to the signal.", pedal=True, label="dB"),
            switch("Bright", "Off", "On", 0, "Lifts the treble."), level()]


def k_crusher():
    return [num("Bits", 15, 8, "Resolution of the signal.", disp=1.0),
            num("Rate", 4000, 2000, "Sample rate of the signal in steps of 10 Hz.", label="x10Hz"),
            enum("Clip", ["Soft", "Hard", "Asymmetric", "Diode", "Fold"], 0,
                 "Shape of the clipping."), level()]


AMP_CABINETS = ["Off", "1x8", "1x10", "1x12", "2x10", "2x12", "4x10", "4x12"]
MICS = ["Close", "Edge", "Far", "Room"]


def k_amp():
    return [num("Gain", 100, 50, "Preamp gain.", pedal=True),
            num("Bass", 100, 50, "Low end of the tone stack."),
            num("Middle", 100, 50, "Middle of the tone stack."),
            num("Treble", 100, 50, "High end of the tone stack."),
            num("Presence", 100, 50, "Upper treble of the power amp."), level(),
            switch("Bright", "Off", "On", 0, "Bright switch of the input."),
            enum("Cabinet", AMP_CABINETS, 5, "Speaker cabinet after the amplifier."),
            enum("Mic", MICS, 0, "Where the microphone stands.")]


def k_bass_amp():
    return [num("Gain", 100, 40, "Preamp gain.", pedal=True),
            num("Bass", 100, 50, "Low end of the tone stack."),
            num("Middle", 100, 50, "Middle of the tone stack."),
            num("Treble", 100, 50, "High end of the tone stack."),
            listed("Mid Freq", ["250Hz", "500Hz", "800Hz", "1.5kHz", "3kHz"], 1,
                   "Centre of the middle control."), level(),
            switch("Deep", "Off", "On", 0, "Adds weight below 80 Hz."),
            num("DI Blend", 100, 0, "Direct signal mixed with the miked cabinet.")]


def k_cabinet():
    return [enum("Mic", MICS, 0, "Where the microphone stands."),
            num("Distance", 10, 3, "How far the microphone stands from the speaker."),
            listed("Low Cut", ["Off", "60Hz", "80Hz", "100Hz"], 0, "Removes rumble."), level()]


def k_chorus():
    return [num("Rate", 49, 12, "Speed of the modulation.", disp=1.0, pedal=True),
            num("Depth", 100, 50, "Depth of the pitch sway.", pedal=True), tone(60), mix(50),
            level()]


def k_flanger():
    return [num("Rate", 49, 10, "Speed of the sweep.", disp=1.0),
            num("Depth", 100, 60, "Depth of the sweep.", pedal=True),
            num("Resonance", 20, 14, "Feedback of the sweep; below 0 inverts it.", disp=-10.0),
            num("Manual", 100, 40, "Centre of the sweep.", pedal=True), mix(50), level()]


def k_phaser():
    return [num("Rate", 49, 12, "Speed of the sweep.", disp=1.0, pedal=True),
            enum("Stages", ["4 Stage", "6 Stage", "8 Stage", "10 Stage"], 0,
                 "Number of phase stages."), num("Resonance", 10, 3, "Emphasis of the notches."),
            mix(100), level()]


def k_tremolo():
    return [num("Rate", 49, 15, "Speed of the volume swing.", disp=1.0),
            num("Depth", 100, 60, "Depth of the volume swing.", pedal=True),
            enum("Wave", WAVES, 0, "Shape of the volume swing."), level()]


def k_pitch():
    return [num("Shift", 48, 36, "Interval in semitones.", disp=-24.0, label="semi"),
            num("Fine", 50, 25, "Fine tuning in cents.", disp=-25.0, label="cent"),
            tone(), mix(50), level()]


def k_ring():
    return [num("Freq", 2000, 440, "Frequency of the carrier in Hz.", label="Hz", pedal=True),
            enum("Wave", WAVES, 0, "Shape of the carrier."), mix(50), level()]


def k_slicer():
    return [num("Rate", 49, 20, "Speed of the cuts.", disp=1.0),
            num("Pattern", 19, 0, "Rhythm of the cuts."),
            num("Depth", 100, 100, "How deep the cuts go.", pedal=True), level()]


def k_swell():
    return [num("Attack", 100, 40, "How slowly each note fades in.", pedal=True),
            num("Sense", 10, 5, "Level that starts a new fade."),
            switch("Reset", "Off", "On", 1, "A new note starts the fade again."), level()]


def k_freeze():
    return [listed("Hold", ["Momentary", "Latch"], 0, "How the frozen sound is kept."),
            num("Fade", 100, 30, "How fast the frozen sound fades in."), mix(70), level()]


def k_delay(longest_ms):
    return [num("Time", longest_ms - 1, 349, "Delay time in milliseconds.", disp=1.0, label="ms",
                pedal=True),
            num("Feedback", 100, 30, "How much of the echo returns to the input.", pedal=True),
            num("Hi Damp", 10, 3, "How much treble each repeat loses."), mix(40), level(),
            switch("Tail", "Off", "On", 1, "Echoes ring on when the effect is switched off.")]


def k_mod_delay():
    return k_delay(2000)[:5] + [num("Mod Rate", 49, 10, "Speed of the wow.", disp=1.0),
                                num("Mod Depth", 100, 30, "Depth of the wow.")]


def k_multitap():
    return [num("Time", 3000, 499, "Time of the last tap in milliseconds.", disp=1.0, label="ms"),
            enum("Taps", ["2 Taps", "3 Taps", "4 Taps", "6 Taps"], 1, "Number of taps."),
            listed("Spread", ["Even", "Swing", "Rush", "Drag"], 0, "How the taps are spaced."),
            num("Feedback", 100, 20, "How much of the echo returns to the input."), mix(40),
            level()]


def k_reverb(longest):
    return [num("Decay", longest, 20, "Length of the reverb tail in tenths of a second.",
                disp=1.0),
            num("PreDelay", 200, 20, "Time before the reverb starts in milliseconds.",
                label="ms"), tone(), mix(30), level(),
            switch("Tail", "Off", "On", 1, "The tail rings on when the effect is switched off.")]


def k_shimmer():
    return k_reverb(300) + [num("Shimmer", 100, 50, "Level of the octave above in the tail."),
                            listed("Interval", ["Oct", "5th", "Oct+5th"], 0,
                                   "Interval added to the tail.")]


def k_pedal_wah():
    return [num("Position", 50, 25, "Pedal position, heel to toe.", pedal=True),
            num("Resonance", 10, 6, "Emphasis at the filter frequency."),
            enum("Range", ["Low", "Mid", "High"], 1, "Span of the sweep."), mix(100), level()]


def k_pedal_volume():
    return [num("Position", 100, 100, "Pedal position, heel to toe.", pedal=True),
            num("Min", 100, 0, "Level at the heel."), num("Max", 100, 100, "Level at the toe."),
            listed("Curve", ["Linear", "Log", "Exp"], 1, "How the level follows the pedal.")]


def k_pedal_pitch():
    return [num("Position", 100, 0, "Pedal position, heel to toe.", pedal=True),
            listed("Mode", ["-1 Oct", "-5th", "+4th", "+5th", "+1 Oct", "+2 Oct", "Dive"], 4,
                   "Interval reached at the toe."), mix(100), level()]


def k_pedal_flanger():
    return [num("Position", 100, 50, "Pedal position, heel to toe.", pedal=True),
            num("Resonance", 20, 14, "Feedback of the sweep.", disp=-10.0), mix(50), level()]


def k_rhythm():
    patterns = ["Rock 1", "Rock 2", "Rock 3", "Blues 1", "Blues 2", "Funk 1", "Funk 2", "Shuffle",
                "Pop 1", "Pop 2", "Metal 1", "Metal 2", "Jazz", "Latin", "Reggae", "Ballad",
                "Dance", "HipHop", "Country", "Metronome 4/4", "Metronome 3/4"]
    return [listed("Pattern", patterns, 0, "The rhythm the drums play."),
            enum("Kit", ["Standard", "Rock", "Jazz", "Machine", "Percussion"], 0,
                 "The sounds of the drums."),
            num("Volume", 100, 60, "Level of the rhythm."),
            num("Tempo", 210, 80, "Tempo of the rhythm in beats a minute.", disp=40.0,
                label="BPM"),
            switch("Count In", "Off", "On", 1, "One bar of clicks before the rhythm starts.")]


def k_looper(seconds):
    return [num("Time", seconds - 1, seconds - 1, "Longest recording in seconds.", disp=1.0,
                label="s"),
            listed("Stop Mode", ["Stop", "Fade Out", "Finish"], 0,
                   "What the loop does when stopped."),
            switch("Undo", "Off", "On", 1, "The last overdub can be taken back."),
            num("Rec Level", 100, 100, "Level of the recording."),
            num("Play Level", 100, 100, "Level of the loop played back.", pedal=True)]


def bypass_param():
    return Param("None", 0, 0, 0, "", invisible=True)


# ---------------------------------------------------------------------------
# The effects
#
# (name, file name, kind, ver, file version, slots, dsp, module size)
# A module size of 0 picks a size from the name. The first module of groups
# 1, 3, 8 and 9 keeps the file name the virtual pedals' own tests have always
# used. HALL.VD2 is 20 KB, the size the transfer bench measures; two modules
# are exactly 11497 and 11498 bytes, the edge of the memory rule with 20000
# bytes free.
# ---------------------------------------------------------------------------

KINDS = {
    "comp": k_comp, "gate": k_gate, "limiter": k_limiter, "geq": k_geq, "autowah": k_autowah,
    "step": k_step_filter, "vowel": k_vowel, "tilt": k_tilt, "drive": k_drive, "fuzz": k_fuzz,
    "boost": k_boost, "crusher": k_crusher, "amp": k_amp, "bassamp": k_bass_amp,
    "cabinet": k_cabinet, "chorus": k_chorus, "flanger": k_flanger, "phaser": k_phaser,
    "tremolo": k_tremolo, "pitch": k_pitch, "ring": k_ring, "slicer": k_slicer, "swell": k_swell,
    "freeze": k_freeze, "delay": lambda: k_delay(4000), "shortdelay": lambda: k_delay(1000),
    "moddelay": k_mod_delay, "multitap": k_multitap, "reverb": lambda: k_reverb(100),
    "longreverb": lambda: k_reverb(300), "shimmer": k_shimmer, "pwah": k_pedal_wah,
    "pvol": k_pedal_volume, "ppitch": k_pedal_pitch, "pflanger": k_pedal_flanger,
}

MODULES = {
    1: [("Squash", "COMPRESS.VD2", "comp", ALL, "1.20", 1, 6.0, 9216),
        ("SlowAttack", "SLOWATK.VD2", "swell", N_ALL, "1.00", 1, 5.0, 0),
        ("NoiseGate", "NOISEGT.VD2", "gate", ALL, "1.10", 1, 4.0, 0),
        ("Limiter", "LIMITER.VD2", "limiter", GUITAR, "1.30", 1, 7.5, 0),
        ("OptoComp", "OPTOCMP.VD2", "comp", V5I_GEN3_V3I_GEN2, "1.00", 1, 8.0, 0),
        ("LowSquash", "LOSQUASH.VD2", "comp", BASS, "1.40", 1, 6.5, 0)],
    2: [("AutoWah", "AUTOWAH.VD2", "autowah", ALL, "1.10", 1, 9.0, 0),
        ("GraphicEQ", "GRAPHEQ.VD2", "geq", ALL, "1.50", 1, 12.0, 0),
        ("StepFilter", "STEPFLT.VD2", "step", N_ALL, "1.00", 1, 10.0, 0),
        ("VowelBox", "VOWELBOX.VD2", "vowel", N_GEN2, "1.20", 1, 11.0, 0),
        ("TiltEQ", "TILTEQ.VD2", "tilt", FOUR, "1.00", 1, 5.0, 0),
        ("BassWah", "BASSWAH.VD2", "autowah", BASS, "1.10", 1, 9.0, 0)],
    3: [("Overdrive", "OVERDRIV.VD2", "drive", ALL, "1.30", 1, 14.0, 14336),
        ("RustFuzz", "RUSTFUZZ.VD2", "fuzz", GUITAR, "1.00", 1, 12.0, 0),
        ("CleanBoost", "CLNBOOST.VD2", "boost", ALL, "1.10", 1, 4.0, 0),
        ("BitCrusher", "BITCRUSH.VD2", "crusher", N_GEN2, "1.00", 1, 10.0, 0),
        ("HotRod", "HOTROD.VD2", "drive", MIXED, "1.20", 1, 15.0, 0),
        ("BassDrive", "BASSDRV.VD2", "drive", BASS, "1.00", 1, 14.0, 0),
        ("Razor", "RAZOR.VD2", "fuzz", V5I_GEN3, "1.00", 1, 16.0, 0)],
    4: [("GlassClean", "GLASSCLN.VD2", "amp", ALL, "1.20", 2, 38.0, 0),
        ("Crunchbox", "CRUNCHBX.VD2", "amp", GUITAR, "1.10", 2, 40.0, 0),
        ("IronStack", "IRONSTCK.VD2", "amp", N_GEN2, "1.00", 2, 45.0, 0),
        ("VelvetCmb", "VELVETCB.VD2", "amp", N_ALL, "1.30", 2, 36.0, 11497),
        ("SmallAmp", "SMALLAMP.VD2", "amp", ALL, "1.00", 1, 24.0, 11498),
        ("DeepBass", "DEEPBASS.VD2", "bassamp", BASS, "1.10", 2, 35.0, 0),
        ("TubeBass", "TUBEBASS.VD2", "bassamp", LATE, "1.00", 1, 28.0, 0)],
    5: [("Cab 1x12", "CAB1X12.VD2", "cabinet", ALL, "1.00", 1, 18.0, 0),
        ("Cab 4x12", "CAB4X12.VD2", "cabinet", GUITAR, "1.10", 1, 20.0, 0),
        ("Cab 2x10", "CAB2X10.VD2", "cabinet", N_GEN2, "1.00", 1, 18.0, 0),
        ("Cab 8x10", "CAB8X10.VD2", "cabinet", BASS, "1.20", 1, 22.0, 0)],
    6: [("Chorus", "CHORUS.VD2", "chorus", ALL, "1.40", 1, 30.125, 0),
        ("Flanger", "FLANGER.VD2", "flanger", ALL, "1.10", 1, 14.0, 0),
        ("Phaser", "PHASER.VD2", "phaser", ALL, "1.00", 1, 12.0, 0),
        ("Tremolo", "TREMOLO.VD2", "tremolo", N_ALL, "1.20", 1, 6.0, 0),
        ("Vibrato", "VIBRATO.VD2", "chorus", GUITAR, "1.00", 1, 10.0, 0),
        ("Octaver", "OCTAVER.VD2", "pitch", BASS, "1.10", 1, 26.0, 0),
        ("PitchShft", "PITCHSFT.VD2", "pitch", N_GEN2, "1.00", 2, 42.0, 0),
        ("RingMod", "RINGMOD.VD2", "ring", FOUR, "1.00", 1, 8.0, 0)],
    7: [("Slicer", "SLICER.VD2", "slicer", ALL, "1.10", 1, 8.0, 0),
        ("Swell", "SWELL.VD2", "swell", GUITAR, "1.00", 1, 6.0, 0),
        ("Freeze", "FREEZE.VD2", "freeze", V5I_GEN3, "1.00", 2, 48.0, 0),
        ("Reverser", "REVERSER.VD2", "freeze", N_GEN2, "1.20", 1, 30.0, 0),
        ("LoFiRadio", "LOFIRAD.VD2", "crusher", MIXED, "1.00", 1, 9.0, 0)],
    8: [("Delay", "DELAY.VD2", "delay", ALL, "1.30", 1, 20.0, 20480 - 2048),
        ("TapeEcho", "TAPEECHO.VD2", "moddelay", ALL, "1.20", 1, 24.0, 0),
        ("AnalogDly", "ANALOGDL.VD2", "shortdelay", GUITAR, "1.00", 1, 18.0, 0),
        ("PingPong", "PINGPONG.VD2", "delay", N_ALL, "1.10", 1, 22.0, 0),
        ("MultiTap", "MULTITAP.VD2", "multitap", N_GEN2, "1.00", 2, 40.0, 0),
        ("ModDelay", "MODDELAY.VD2", "moddelay", FOUR, "1.00", 1, 26.0, 0),
        ("SlapBack", "SLAPBACK.VD2", "shortdelay", BASS, "1.50", 1, 12.0, 0)],
    9: [("Hall", "HALL.VD2", "reverb", ALL, "1.20", 1, 36.0, 20480),
        ("Room", "ROOM.VD2", "reverb", ALL, "1.10", 1, 30.0, 0),
        ("Plate", "PLATE.VD2", "reverb", N_ALL, "1.00", 1, 32.0, 0),
        ("Spring", "SPRING.VD2", "reverb", GUITAR, "1.30", 1, 28.0, 0),
        ("Shimmer", "SHIMMER.VD2", "shimmer", V5I_GEN3_V3I_GEN2, "1.00", 2, 60.0, 0),
        ("Cathedral", "CATHEDRL.VD2", "longreverb", LATE, "1.00", 2, 55.0, 0),
        ("AirVerb", "AIRVERB.VD2", "reverb", FOUR, "1.00", 1, 26.0, 0)],
    11: [("PedalWah", "PEDALWAH.VD2", "pwah", ALL, "1.10", 1, 9.0, 0),
         ("PedalVol", "PEDALVOL.VD2", "pvol", ALL, "1.00", 1, 2.0, 0),
         ("PedalPtch", "PEDALPCH.VD2", "ppitch", N_ALL, "1.20", 1, 30.0, 0),
         ("PedalFlng", "PEDALFLG.VD2", "pflanger", FOUR, "1.00", 1, 12.0, 0),
         ("BassWahPd", "BWAHPED.VD2", "pwah", BASS, "1.00", 1, 9.0, 0)],
}

DESCRIPTIONS = {
    "comp": "Evens out the level of the playing.", "gate": "Silences the noise between notes.",
    "limiter": "Holds the peaks down.", "geq": "Sixteen-band graphic equaliser.",
    "autowah": "A wah that follows the playing.", "step": "A filter that moves in steps.",
    "vowel": "A filter that speaks vowels.", "tilt": "Tilts the tone darker or brighter.",
    "drive": "Warm overdrive.", "fuzz": "Thick, broken-up fuzz.", "boost": "Clean level boost.",
    "crusher": "Lowers resolution and rate for a rough sound.",
    "amp": "A guitar amplifier with its speaker.", "bassamp": "A bass amplifier with its speaker.",
    "cabinet": "A speaker cabinet and its microphone.", "chorus": "A shimmering second voice.",
    "flanger": "A sweeping jet sound.", "phaser": "A swirling phase sweep.",
    "tremolo": "A swinging volume.", "pitch": "Adds a voice at another pitch.",
    "ring": "Multiplies the signal with a carrier.", "slicer": "Chops the sound in rhythm.",
    "swell": "Fades each note in.", "freeze": "Holds a sound for ever.",
    "delay": "Clean digital echo.", "shortdelay": "Short, warm echo.",
    "moddelay": "Echo with a gentle wow.", "multitap": "Several echoes in a pattern.",
    "reverb": "Room ambience.", "longreverb": "A very large space.",
    "shimmer": "Reverb with a pitched tail.", "pwah": "A wah played with the pedal.",
    "pvol": "Volume played with the pedal.", "ppitch": "Pitch bent with the pedal.",
    "pflanger": "A flanger swept with the pedal.",
}


class Effect:
    def __init__(self, effect_id, name, group, ver, desc, params, kind=None, slots=1, dsp=0.0,
                 file_name="", file_ver="", size=0):
        self.id = effect_id
        self.name = name
        self.group = group
        self.ver = ver
        self.desc = desc
        self.params = params
        self.kind = kind
        self.slots = slots
        self.dsp = dsp
        self.file_name = file_name
        self.file_ver = file_ver
        self.size = size

    @property
    def is_module(self):
        return self.group not in BUILT_IN_GROUPS


def module_size(e):
    """Between 3 KB and 19 KB, by the name, unless the table fixes it."""
    if e.size:
        return e.size
    return 3072 + zlib.crc32(e.name.encode("utf-8")) % (16 * 1024)


def build_catalogue():
    groups = []
    for group_id, group_name in GROUPS:
        effects = []
        if group_id == 0:
            effects.append(Effect(BYPASS_ID, "Bypass", 0, ver_of(V5i=2, V3Az=1, V3e=1, V3i=1, Z1u=1,
                                                                  R1Uv=1, V1a=1, R1Ov=1),
                                  "No effect in this unit.", [bypass_param()]))
        elif group_id == 20:
            effects.append(Effect(RHYTHM_ID, "Rhythm", 20, ALL, "Drum patterns to play along with.",
                                  k_rhythm(), kind="rhythm", dsp=0.0))
            for looper_id, name, ver, slots, seconds in (
                    (LOOPER_IDS[0], "LP-MONO", N_ALL, 1, 40),
                    (LOOPER_IDS[1], "LP-STEREO", N_GEN2, 1, 20),
                    (LOOPER_IDS[2], "LP-MN2", ver_of(V5i=3, Z1u=1, R1Uv=1, V1a=1, R1Ov=1), 2, 80),
                    (LOOPER_IDS[3], "LP-ST2", ver_of(V5i=3, V3i=2, V1a=1, R1Ov=1), 2, 45)):
                effects.append(Effect(looper_id, name, 20, ver,
                                      "Records a phrase and plays it back in a loop.",
                                      k_looper(seconds), kind="looper", slots=slots, dsp=20.0 * slots))
        else:
            for serial, row in enumerate(MODULES[group_id], start=1):
                name, file_name, kind, ver, file_ver, slots, dsp, size = row
                effect_id = group_id << 24 | serial << 4
                effects.append(Effect(effect_id, name, group_id, ver, DESCRIPTIONS[kind],
                                      KINDS[kind](), kind=kind, slots=slots, dsp=dsp,
                                      file_name=file_name, file_ver=file_ver, size=size))
        groups.append((group_id, group_name, effects))
    return groups


# ---------------------------------------------------------------------------
# The catalogue document
# ---------------------------------------------------------------------------


def fmt_decimal(value, places):
    scale = 10 ** places
    scaled = int(round(abs(value) * scale))
    whole, fraction = divmod(scaled, scale)
    text = "%d.%s" % (whole, "0" if fraction == 0 else ("%0*d" % (places, fraction)).rstrip("0"))
    return ("-" if value < 0 else "") + text


def attrs(pairs):
    return "".join(' %s="%s"' % (k, escape(str(v), {'"': "&quot;"})) for k, v in pairs)


def param_xml(p, indent):
    pairs = [("name", p.name), ("type", p.type)]
    if p.invisible:
        pairs.append(("invisible", 1))
    if p.off_on:
        pairs.append(("off_on", 1))
    pairs += [("max", p.max), ("def", p.default)]
    if p.disp != 0.0:
        pairs.append(("disp", fmt_decimal(p.disp, 2)))
    if p.pedal:
        pairs.append(("p", 1))
    if p.black:
        pairs.append(("black_back", 1))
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


def effect_xml(e, indent):
    pairs = [("id", "0x%08x" % e.id), ("name", e.name), ("ver", "0x%08x" % e.ver),
             ("dsp", fmt_decimal(e.dsp, 4)), ("desc", e.desc)]
    if e.slots != 1:
        pairs.append(("slots", e.slots))
    if e.file_ver:
        pairs.append(("file_ver", e.file_ver))
    if e.file_name:
        pairs.append(("file_name", e.file_name))
    lines = ["%s<effect%s>" % (indent, attrs(pairs))]
    for p in e.params:
        lines += param_xml(p, indent + "  ")
    return lines + ["%s</effect>" % indent]


def catalogue_xml(groups):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "",
             "<!-- Effect catalogue of the n and FOUR pedals. Written by "
             "resources/make_zxn_catalogue.py: change the script, not this file. -->", "",
             "<effects>"]
    for group_id, group_name, effects in groups:
        lines.append("  <group%s>" % attrs([("id", group_id), ("name", group_name)]))
        for e in effects:
            lines += effect_xml(e, "    ")
        lines.append("  </group>")
    lines.append("</effects>")
    return ("\n".join(lines) + "\n").encode("utf-8")


# ---------------------------------------------------------------------------
# Pictures: 60 x 40, drawn at twice the size and scaled down
# ---------------------------------------------------------------------------

PICTURE_W, PICTURE_H = 60, 40
GROUP_COLOURS = {0: "#7A808C", 1: "#2E8C6A", 2: "#B8A03A", 3: "#C8453B", 4: "#8C5A2E",
                 5: "#5C4A3A", 6: "#3A6FB0", 7: "#B0457E", 8: "#6A4FA3", 9: "#2E7A8C",
                 11: "#4A5560", 20: "#D2782E"}
KNOB = art.rgb("#1E2128")
LED_ON = art.rgb("#FF5A3C")


def shade(colour, seed):
    t = ((seed >> 8) % 7 - 3) * 0.05
    return art.mix(colour, art.WHITE if t > 0 else art.BLACK, abs(t))


def knob(c, x, y, r, angle):
    c.draw(art.sd_circle(x, y, r), KNOB)
    a = art.polar(x, y, r * 0.25, angle)
    b = art.polar(x, y, r * 0.8, angle)
    c.draw(art.sd_capsule(a[0], a[1], b[0], b[1], 1.0), art.WHITE)


def knob_angle(p):
    return -220 + 260 * p.default / max(1, p.max)


def body(c, x0, y0, x1, y1, colour, radius=4):
    shape = art.sd_round_rect(x0, y0, x1, y1, radius)
    c.draw(art.sd_translate(shape, 0, 1.5), art.with_alpha(art.BLACK, 0.35), soft=2.0)
    c.draw(shape, art.vertical(art.mix(colour, art.WHITE, 0.2), art.mix(colour, art.BLACK, 0.25),
                               y0, y1))


def bypass_picture():
    c = art.Canvas(PICTURE_W, PICTURE_H, 2)
    grey = art.rgb(GROUP_COLOURS[0])
    c.draw(art.sd_capsule(2, 20, 58, 20, 3), art.with_alpha(grey, 0.9))
    c.draw(art.sd_round_rect(14, 6, 46, 34, 5), art.with_alpha(art.WHITE, 0.6))
    c.draw(art.sd_capsule(16, 20, 44, 20, 3), grey)
    return c.png()


def stompbox_picture(e, seed):
    c = art.Canvas(PICTURE_W, PICTURE_H, 2)
    colour = shade(art.rgb(GROUP_COLOURS[e.group]), seed)
    # Effects of two units are drawn wider.
    x0, x1 = (4, 56) if e.slots == 2 else (11, 49)
    body(c, x0, 2, x1, 38, colour)
    knobs = [p for p in e.params if not p.invisible][:6 if e.slots == 2 else 4]
    span = (x1 - x0) - 14.0
    for k, p in enumerate(knobs):
        x = (x0 + x1) / 2.0 - span / 2 + (span * k / (len(knobs) - 1) if len(knobs) > 1 else span / 2)
        knob(c, x, 10, 3.4, knob_angle(p))
    if e.group == 11:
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


def amp_picture(e, seed):
    c = art.Canvas(PICTURE_W, PICTURE_H, 2)
    colour = shade(art.rgb(GROUP_COLOURS[4]), seed)
    body(c, 3, 5, 57, 36, colour, 3)
    c.draw(art.sd_round_rect(6, 8, 54, 17, 1.5), art.rgb("#E0D4B0"))
    for k, p in enumerate([p for p in e.params if p.type == 1][:6]):
        knob(c, 10 + k * 8, 12.5, 3.0, knob_angle(p))
    c.draw(art.sd_round_rect(6, 20, 54, 33, 1.5), art.mix(colour, art.BLACK, 0.45))
    for k in range(5):
        y = 22 + k * 2.6
        c.draw(art.sd_capsule(8, y, 52, y, 0.6), art.with_alpha(art.WHITE, 0.12))
    return c.png()


def cabinet_picture(e, seed):
    c = art.Canvas(PICTURE_W, PICTURE_H, 2)
    colour = shade(art.rgb(GROUP_COLOURS[5]), seed)
    body(c, 8, 2, 52, 38, colour, 3)
    cones = {"Cab 1x12": [(30, 20, 12)], "Cab 2x10": [(30, 11, 7.5), (30, 29, 7.5)]}.get(
        e.name, [(20, 11, 7), (40, 11, 7), (20, 29, 7), (40, 29, 7)])
    for x, y, r in cones:
        c.draw(art.sd_circle(x, y, r), art.rgb("#2A2D33"))
        c.draw(art.sd_circle(x, y, r * 0.35), art.rgb("#5A6172"))
    return c.png()


def rhythm_picture():
    c = art.Canvas(PICTURE_W, PICTURE_H, 2)
    colour = art.rgb(GROUP_COLOURS[20])
    body(c, 6, 4, 54, 36, colour)
    for row in range(3):
        for col in range(8):
            on = (col + row * 3) % (row + 2) == 0
            x, y = 11 + col * 5.5, 13 + row * 7
            c.draw(art.sd_round_rect(x - 2, y - 2, x + 2, y + 2, 0.8),
                   LED_ON if on else art.with_alpha(art.BLACK, 0.45))
    return c.png()


def looper_picture(e):
    c = art.Canvas(PICTURE_W, PICTURE_H, 2)
    colour = art.mix(art.rgb(GROUP_COLOURS[20]), art.BLACK, 0.2 if "ST" in e.name else 0.0)
    x0, x1 = (4, 56) if e.slots == 2 else (11, 49)
    body(c, x0, 2, x1, 38, colour)
    c.draw(art.sd_arc(30, 17, 8, 2.2, 30, 320), art.WHITE)
    head = art.polar(30, 17, 8, 30)
    c.draw(art.sd_circle(head[0], head[1], 2.2), art.WHITE)
    c.draw(art.sd_circle(30, 31, 3.5), art.rgb("#C4CAD4"))
    return c.png()


def picture(e):
    seed = zlib.crc32(e.name.encode("utf-8"))
    if e.group == 0:
        return bypass_picture()
    if e.kind == "rhythm":
        return rhythm_picture()
    if e.kind == "looper":
        return looper_picture(e)
    if e.group == 4:
        return amp_picture(e, seed)
    if e.group == 5:
        return cabinet_picture(e, seed)
    return stompbox_picture(e, seed)


def picture_name(effect_id):
    return "%x.png" % effect_id


def pictures_archive(groups):
    entries = []
    for _, _, effects in groups:
        for e in effects:
            entries.append((picture_name(e.id), picture(e), False))
    return art.make_zip(entries)


# ---------------------------------------------------------------------------
# Module files
#
# A 128-byte header ("VDLF", header length, two values, flags, a 64-byte
# block, version text at 89, effect id at 96, name at 100, category at 111,
# colour at 123), then the chunks ICON (a 1-bit BMP), TXJ1, TXE1, INFO, DATA
# (the module code), PRMJ (on every second module), PRME (the parameter JSON),
# and 16 closing bytes: "VDLE", the CRC-32 of everything before, 8 zeros.
# ---------------------------------------------------------------------------

HEADER_LENGTH = 120
ICON_W, ICON_H = 32, 16


def icon_bmp(e):
    """A 1-bit picture: 0 where the icon is drawn, 1 for the background."""
    pixels = [[1] * ICON_W for _ in range(ICON_H)]

    def put(x, y):
        if 0 <= x < ICON_W and 0 <= y < ICON_H:
            pixels[y][x] = 0

    width = 28 if e.slots == 2 else 18
    left = (ICON_W - width) // 2
    for x in range(left, left + width):
        put(x, 1)
        put(x, ICON_H - 2)
    for y in range(1, ICON_H - 1):
        put(left, y)
        put(left + width - 1, y)
    knobs = min(4, len(e.params))
    for k in range(knobs):
        cx = left + 3 + k * ((width - 6) // max(1, knobs - 1) if knobs > 1 else 0)
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                put(cx + dx, 5 + dy)
    cx = left + width // 2
    for dx in range(-2, 3):
        for dy in range(-2, 3):
            if dx * dx + dy * dy <= 5:
                put(cx + dx, 10 + dy)

    row_bytes = ((ICON_W + 31) // 32) * 4
    data = bytearray()
    for y in range(ICON_H - 1, -1, -1):  # bottom-up
        row = bytearray(row_bytes)
        for x in range(ICON_W):
            if pixels[y][x]:
                row[x // 8] |= 0x80 >> (x % 8)
        data += row
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, ICON_W, ICON_H, 1, 1, 0, len(data), 2835, 2835, 2, 2)
    head = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return head + info + palette + bytes(data)


def text_field(text, size):
    raw = text.encode("utf-8")[:size]
    return raw + bytes(size - len(raw))


def chunk(tag, payload):
    return tag + struct.pack("<I", len(payload)) + payload


def text_payload(text):
    raw = text.encode("utf-8") + b"\0"
    return raw + bytes((-len(raw)) % 4)


def parameter_json(e):
    entries = []
    for p in e.params:
        if p.invisible:
            continue
        entries.append({"name": p.name, "explanation": p.desc, "blackback": bool(p.black),
                        "pedal": 1 if p.pedal else 0})
    return json.dumps({"Parameters": entries}, indent=1).encode("utf-8")


def module_code(e, size):
    """Bytes of a program the pedal would run: a fixed pattern of the effect."""
    out = bytearray(size)
    seed = (e.id * 2654435761) & 0xFFFFFFFF
    for i in range(size):
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        out[i] = seed >> 24
    return bytes(out)


def module_file(e, serial):
    colour = art.rgb(GROUP_COLOURS[e.group])
    header = bytearray(128)
    header[0:4] = b"VDLF"
    struct.pack_into("<III", header, 4, HEADER_LENGTH, 2, e.slots)
    struct.pack_into("<Q", header, 16, 1 if e.slots == 2 else 0)
    header[24:88] = text_field("Corvane Vora effect module %s" % e.file_name, 64)
    header[88] = 1
    header[89:93] = text_field(e.file_ver, 4)
    header[95] = e.group
    struct.pack_into("<I", header, 96, e.id)
    header[100:111] = text_field(e.name, 11)
    header[111:122] = text_field(CATEGORY_CODES[e.group], 11)
    header[123:126] = bytes(int(round(v * 255)) for v in colour[:3])

    info = struct.pack("<I", 0x00010000 | serial) + b"VDL" + text_field("N4FX%02d" % e.group, 6) \
        + b"\0\0\0" + struct.pack("<I", len(e.params))
    params = parameter_json(e)
    head = (bytes(header) + chunk(b"ICON", icon_bmp(e)) + chunk(b"TXJ1", text_payload(e.name))
            + chunk(b"TXE1", text_payload(e.desc)) + chunk(b"INFO", info))
    tail = b""
    if serial % 2 == 0:
        tail += chunk(b"PRMJ", params)
    tail += chunk(b"PRME", params)
    fixed = len(head) + 8 + len(tail) + 16
    size = module_size(e)
    if size < fixed + 1024:
        raise CatalogueError("%s: %d bytes leave no room for its code" % (e.file_name, size))
    body = head + chunk(b"DATA", module_code(e, size - fixed)) + tail
    closing = b"VDLE" + struct.pack("<I", zlib.crc32(body)) + bytes(8)
    data = body + closing
    assert len(data) == size, (e.file_name, len(data), size)
    return data


def modules_archive(groups):
    entries = []
    serial = 0
    for _, _, effects in groups:
        for e in effects:
            if e.is_module:
                serial += 1
                entries.append((e.file_name, module_file(e, serial), True))
    return art.make_zip(entries), entries


# ---------------------------------------------------------------------------
# The effect library (resource 50): a small document, a few modules per model
# ---------------------------------------------------------------------------

LIBRARY_MODEL_IDS = {"V5i": 0x6E000000, "V3Az": 0x6E000300, "V3e": 0x6E000200,
                     "V3i": 0x6E000400, "Z1u": 0x6E000C00, "R1Uv": 0x6E000D00,
                     "V1a": 0x6E000E00, "R1Ov": 0x6E000F00}
NEWEST_FIRMWARE = {"V5i": "3.00", "V3Az": "2.20", "V3e": "2.20", "V3i": "2.20", "Z1u": "2.00",
                   "R1Uv": "2.00", "V1a": "2.00", "R1Ov": "2.00"}
LIBRARY_BASE = "https://effects.vora-pedals.example/library/"


def library_document(groups):
    modules = [e for _, _, es in groups for e in es if e.is_module]
    models = []
    for name, shift, top in MODELS:
        offered = [e for e in modules if (e.ver >> shift) & 0xF][:5]
        lower = name.lower()
        models.append({
            "modelId": "0x%08X" % LIBRARY_MODEL_IDS[name],
            "modelName": name,
            "modelVersion": NEWEST_FIRMWARE[name],
            "jpegImage": LIBRARY_BASE + "images/%s.jpg" % lower,
            "editor": LIBRARY_BASE + "editor/%s.json" % lower,
            "patch": LIBRARY_BASE + "patches/%s.json" % lower,
            "effects": [{"type": "0x%08X" % e.id,
                         "fileName": e.file_name.rsplit(".", 1)[0] + ".zip",
                         "version": e.file_ver} for e in offered],
        })
    document = {"vdl_url": LIBRARY_BASE + "modules/", "models": models}
    return (json.dumps(document, indent=2) + "\n").encode("utf-8")


# ---------------------------------------------------------------------------
# Checking what was written, by the readers' rules
# ---------------------------------------------------------------------------


class CatalogueError(Exception):
    pass


def read_hex(text):
    value = 0
    for ch in text or "":
        if ch in "0123456789abcdefABCDEF":
            value = (value << 4 | int(ch, 16)) & 0xFFFFFFFF
    return value


def is_83_name(name):
    if len(name) > 12 or not name.endswith(".VD2"):
        return False
    stem = name[:-4]
    return 1 <= len(stem) <= 8 and all(ch.isupper() or ch.isdigit() or ch == "_" for ch in stem)


def check_catalogue(data):
    root = ElementTree.fromstring(data)

    def fail(message):
        raise CatalogueError("catalogue: " + message)

    if root.tag != "effects":
        fail("root is <%s>" % root.tag)
    groups = root.findall("group")
    if [(int(g.get("id")), g.get("name")) for g in groups] != GROUPS:
        fail("groups differ from the family's twelve")
    ids, file_names = set(), set()
    kinds_seen, slots_seen, digits_seen = set(), set(), set()
    modules = 0
    for g in groups:
        gid = int(g.get("id"))
        for e in g.findall("effect"):
            eid = read_hex(e.get("id"))
            where = "%s (0x%08x)" % (e.get("name"), eid)
            ver = read_hex(e.get("ver"))
            if eid in ids:
                fail("%s listed twice" % where)
            ids.add(eid)
            if eid >= ID_LIMIT:
                fail("%s does not fit the 29-bit id field" % where)
            if (eid == 0) != (gid == 0):
                fail("%s: the empty effect belongs to group 0 alone" % where)
            if gid == 20 and eid not in (RHYTHM_ID,) + LOOPER_IDS:
                fail("%s is no Rhythm or Looper effect" % where)
            if len(e.get("name", "")) > 10:
                fail("%s: a module names itself in 11 bytes" % where)
            for name, shift, top in MODELS:
                digit = (ver >> shift) & 0xF
                if digit > top:
                    fail("%s: %s has no generation %d" % (where, name, digit))
                if digit:
                    digits_seen.add((name, digit))
            slots = int(e.get("slots", "1"))
            slots_seen.add(slots)
            file_name, file_ver = e.get("file_name"), e.get("file_ver")
            if gid in BUILT_IN_GROUPS:
                if file_name or file_ver:
                    fail("%s is built in and has no module file" % where)
            else:
                modules += 1
                if not file_name or not is_83_name(file_name):
                    fail("%s: module file name %r is no 8.3 name ending .VD2" % (where, file_name))
                if file_name in file_names:
                    fail("%s: file name %s used twice" % (where, file_name))
                file_names.add(file_name)
                if not file_ver or not "1.00" <= file_ver <= "1.50" or len(file_ver) != 4:
                    fail("%s: file version %r" % (where, file_ver))
            params = e.findall("param")
            if len(params) > MAX_PARAMS:
                fail("%s has %d parameters" % (where, len(params)))
            if gid == 20 and eid == RHYTHM_ID and len(params) < 4:
                fail("Rhythm needs at least four parameters")
            for index, p in enumerate(params):
                kind = int(p.get("type"))
                kinds_seen.add(kind)
                maximum, default = int(p.get("max")), int(p.get("def"))
                pw = "%s parameter %d" % (where, index + 1)
                if maximum > PARAM_FIELD_MAX[index]:
                    fail("%s: maximum %d does not fit its field (%d)"
                         % (pw, maximum, PARAM_FIELD_MAX[index]))
                if not 0 <= default <= maximum:
                    fail("%s: default %d outside 0..%d" % (pw, default, maximum))
                enums = [int(x.get("val")) for x in p.findall("enum")]
                if kind in (2, 3) and (default not in enums or max(enums) != maximum):
                    fail("%s: choices %s" % (pw, enums))
                if kind == 4:
                    entries = p.find("list").get("val").split(",")
                    if len(entries) != maximum + 1:
                        fail("%s: %d list entries for maximum %d" % (pw, len(entries), maximum))
    if {20} - {int(g.get("id")) for g in groups} or set(LOOPER_IDS) - ids or RHYTHM_ID not in ids:
        fail("Rhythm or a Looper is missing")
    missing = {(n, d) for n, _, top in MODELS for d in range(1, top + 1)} - digits_seen
    if missing:
        fail("no effect for %s" % sorted(missing))
    if slots_seen != {1, 2}:
        fail("unit widths %s" % sorted(slots_seen))
    if kinds_seen != {0, 1, 2, 3, 4}:
        fail("parameter types %s" % sorted(kinds_seen))
    return len(groups), len(ids), modules


def read_as_model(data, mask, highest):
    """Group id -> effects a model keeps, by the reader's version rule."""
    root = ElementTree.fromstring(data)
    kept = {}
    for g in root.findall("group"):
        chosen = [read_hex(e.get("id")) for e in g.findall("effect")
                  if 0 < read_hex(e.get("ver")) & mask <= highest]
        if chosen:
            kept[int(g.get("id"))] = chosen
    return kept


# The highest generation each model reads with, by its firmware: the V5i reads
# 2 below firmware "3.0" and 3 from it, the other n pedals 1 below "2.0" and 2
# from it, the FOUR pedals always 1.
READINGS = {"V5i": (2, 3), "V3Az": (1, 2), "V3e": (1, 2), "V3i": (1, 2), "Z1u": (1,),
            "R1Uv": (1,), "V1a": (1,), "R1Ov": (1,)}


def check_models(data):
    lines = []
    for name, shift, top in MODELS:
        for generation in READINGS[name]:
            kept = read_as_model(data, 0xF << shift, generation << shift)
            groups = sorted(kept)
            if 0 not in kept or 20 not in kept:
                raise CatalogueError("%s generation %d misses Bypass or Rhythm" % (name, generation))
            total = sum(len(v) for v in kept.values())
            modules = sum(len(v) for gid, v in kept.items() if gid not in BUILT_IN_GROUPS)
            versions_above = any(
                e.get("file_ver", "1.00") > "1.00" for e in ElementTree.fromstring(data).iter("effect")
                if read_hex(e.get("id")) in [i for v in kept.values() for i in v])
            if modules < 3 or not versions_above:
                raise CatalogueError("%s generation %d: too few modules to leave one out and "
                                     "offer one update" % (name, generation))
            lines.append("  %-5s gen %d: %2d effects, %2d modules, groups %s"
                         % (name, generation, total, modules, groups))
    return lines


def check_module(name, data, e):
    """Reads the file by the module reader's layout."""
    def fail(message):
        raise CatalogueError("%s: %s" % (name, message))

    if data[0:4] != b"VDLF":
        fail("magic")
    length = struct.unpack_from("<I", data, 4)[0]
    if data[89:93].decode() != e.file_ver or struct.unpack_from("<I", data, 96)[0] != e.id:
        fail("header version or id")
    at = max(128, length + 8)
    tags = []
    for _ in range(7):
        tag = data[at:at + 4]
        size = struct.unpack_from("<I", data, at + 4)[0]
        if at + 8 + size > len(data):
            fail("chunk %s runs past the end" % tag)
        tags.append(tag.decode())
        at += 8 + size
        if tag == b"PRME":
            break
    expected = ["ICON", "TXJ1", "TXE1", "INFO", "DATA"] + (["PRMJ"] if "PRMJ" in tags else []) + ["PRME"]
    if tags != expected:
        fail("chunks %s" % tags)
    if len(data) - at != 16:
        fail("%d closing bytes" % (len(data) - at))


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
    return {rid: paths[rid] for rid in (LIBRARY_ID, PICTURES_ID, MODULES_ID, CATALOGUE_ID)}


def main():
    paths = resource_paths()
    groups = build_catalogue()
    document = catalogue_xml(groups)
    report = []
    try:
        group_count, effect_count, module_count = check_catalogue(document)
        report.append("catalogue: %d groups, %d effects, %d modules, %d bytes"
                      % (group_count, effect_count, module_count, len(document)))
        report += check_models(document)
        archive, entries = modules_archive(groups)
        by_file = {e.file_name: e for _, _, es in groups for e in es if e.is_module}
        for name, data, _ in entries:
            check_module(name, data, by_file[name])
        sizes = sorted(len(data) for _, data, _ in entries)
        report.append("modules: %d files, %d to %d bytes, archive %d bytes"
                      % (len(entries), sizes[0], sizes[-1], len(archive)))
    except CatalogueError as error:
        sys.exit(str(error))

    pictures = pictures_archive(groups)
    report.append("pictures: %d, archive %d bytes" % (effect_count, len(pictures)))
    library = library_document(groups)

    changed = 0
    for rid, data in ((CATALOGUE_ID, document), (PICTURES_ID, pictures), (MODULES_ID, archive),
                      (LIBRARY_ID, library)):
        if art.write_if_changed(os.path.join(HERE, paths[rid]), data):
            changed += 1
    print("\n".join(report))
    print("%d files written" % changed)


if __name__ == "__main__":
    main()
