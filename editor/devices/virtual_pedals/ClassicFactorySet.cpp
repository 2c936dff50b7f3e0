/*
 * Holds the factory patches of the classic pedals as one table of readable effect chains and
 * encodes them into each model's own patch messages on demand. A request by device id finds the
 * model's ModelInfo, builds a temporary device with that model's catalogue, packs each row whose
 * set bit matches and keeps the outcome in PackedSets, guarded by setsLock. The same packed
 * patches feed the XML description list, which is keyed by patch name and message. The order of
 * the rows is the order of the patches, so a row inserted in the middle moves the later patches of
 * every set it belongs to.
 */
#include "editor/devices/virtual_pedals/ClassicFactorySet.h"

#include "common/app/BinResManager.h"
#include "editor/app/KivHashUtils.h"
#include "editor/devices/classic/DoriD1AduZ.h"
#include "editor/devices/classic/DoriD1Uva.h"
#include "editor/devices/classic/DoriDu50v.h"
#include "editor/devices/classic/DoriEffectFactory.h"
#include "editor/devices/classic/DoriPatchData.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/classic/DoriRa60z.h"
#include "editor/devices/classic/DoriRu70roz.h"
#include "editor/devices/classic/DoriV1idIV.h"
#include "editor/devices/classic/DoriZ1Are.h"
#include "editor/devices/classic/DoriZ1ed.h"
#include "editor/model/KivDescManager.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivRawPresetData.h"

#include <juce_events/juce_events.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>

namespace dori
{

namespace
{
// The factory sets a row belongs to. Each model's set is its rows in table order.
enum : int
{
    // One bit per set, so that a row can name several sets with | and a model finds its rows with
    // a single &. For example bass | ra60z is 1 | 2 | 32 = 35: it matches the D1Uva (2) and the
    // RA-60Z (32), but not the Z1ed (4).
    r1ad = 1 << 0,
    d1uva = 1 << 1,
    z1ed = 1 << 2,  // and the V1id-IV
    z1are = 1 << 3, // and the D1Adu-Z
    du50v = 1 << 4,
    ra60z = 1 << 5,
    ru70roz = 1 << 6,
    // These two masks also decide which models have a description list. Together they are 1 | 2 |
    // 4 | 8 = 15, and createDescriptionList returns empty text for a model whose set has no bit in
    // common with that.
    bass = r1ad | d1uva,
    guitar = z1ed | z1are
};

/** One factory patch. The chain lists its effects by catalogue name in unit order, separated by " > ".
    After a ':' come raw parameter values in the catalogue's order; a value left out (or empty) keeps the
    effect's default. A leading '-' switches the effect off.
*/
struct Row
{
    // A union of set bits. getPatchesLocked takes the row for a model as soon as one bit is
    // shared, so adding a bit here puts a patch into the middle of that model's set and moves the
    // ones after it.
    int sets;
    // Written into the message and also passed to makePatchKey, so a renamed patch gets a new key
    // in the description list. No name in the table is longer than ten characters.
    const char* name;
    // Stays outside the message and the key: it reaches Patch::description and the XML list only.
    // Rewording it therefore leaves the uid of the patch as it was.
    const char* description;
    // The separator is the three characters blank, '>', blank, which lets effect names contain
    // blanks of their own. Each name has to equal the catalogue's name exactly, including upper
    // and lower case, and the effect has to be visible there, or packRow cannot place it.
    const char* chain;
};

// clang-format off
const Row rows[] = {
    { bass | ra60z | ru70roz, "Fingers", "Round fingerstyle tone: gentle compression, a clean amp and a touch of room.",
      "Plush Comp:5,1,5,100 > Steel Low:35,55,50,45,1,100,0 > Attic Room:2,10,5,15" },
    { bass | ra60z | ru70roz, "Pick Punch", "Bright pick attack held by a firm compressor in front of a punchy clean amp.",
      "Deep Squeeze:7,0,6,100 > Oak Bass:45,50,60,65,2,100,0" },
    { bass | ra60z, "Slap Pop", "Scooped slap tone with a limiter that catches the pops.",
      "Thump Limit:25,3,3,100 > Low Six EQ:16,14,9,10,15,17,100 > Steel Low:30,60,35,70,1,100,0" },
    { bass | ra60z, "Sixties", "Warm, dark sixties tone for thumb playing, softly compressed.",
      "Plush Comp:4,1,3,100 > Timber Bass:40,65,55,30,1,100,1" },
    { bass | ra60z, "Dub Deep", "Heavy dub low end with the treble rolled off and a dark echo.",
      "Low Six EQ:18,16,11,10,7,5,100 > Deep Well:35,75,45,25,0,100,1 > Deep Echo:374,30,20,3,100" },
    { bass | ra60z, "Jazz Walk", "Woody, upright-like tone for walking lines, in a small room.",
      "Timber Bass:30,60,50,40,1,100,0 > Bass Room:1,5,4,20" },
    { bass | ra60z | ru70roz, "Rock Pick", "Driven pick tone that sits under loud guitars.",
      "Deep Squeeze:6,0,5,100 > Bass Grit:35,60,60,100 > Granite Stack:50,55,60,60,2,100,0" },
    { bass | ra60z, "Grind", "Gritty distortion with the clean low end blended back in.",
      "Chrome Bass Dist:70,65,45,100,2 > Boulder Bass:55,60,55,55,2,100,0" },
    { bass | ra60z, "Fuzz Wall", "Thick octave fuzz for riffs that have to fill the room.",
      "Sub Fuzz:80,40,45,100 > Cellar Bass:45,65,50,40,1,100,1" },
    { bass | ra60z | ru70roz, "Sub Synth", "Synth-like bass from an octave below and a resonant filter.",
      "Sub Octave:80,0,0,60,100 > Tide Filter:8,70,7,1,100 > Steel Low:30,60,45,40,1,100,0" },
    { bass | ra60z, "Funk Wah", "Envelope wah that quacks with every plucked note.",
      "Plush Comp:6,0,5,100 > Growl Wah:14,7,0,100,100 > Steel Low:35,55,45,55,2,100,0" },
    { bass | ra60z | ru70roz, "Reggae", "Round, bass-heavy tone with the highs tucked away.",
      "Low Six EQ:17,15,12,10,8,6,100 > Tidewater Bass:30,70,50,30,1,100,1" },
    { bass | ra60z | ru70roz, "Fretless", "Smooth fretless voice with a wide chorus and a soft plate.",
      "Plush Comp:5,1,5,100 > Tidewater Bass:30,55,60,45,2,100,0 > Deep Chorus:10,45,5,40,100 > Steel Plate:3,10,5,20,100" },
    { bass | ra60z, "Metal Low", "Tight, aggressive distortion for drop-tuned riffs, gated between phrases.",
      "Gravel Gate:30,3,0,100 > Chrome Bass Dist:80,70,30,100,2 > Boulder Bass:60,60,50,65,3,100,0" },
    { bass | ra60z, "Punk Drive", "Raw midrange growl for fast eighth notes.",
      "Low Boom Drive:60,70,40,100,1 > Walnut Bass:55,50,70,60,2,100,0" },
    { bass | ra60z | ru70roz, "Studio DI", "Clean, even direct tone for recording, lightly limited.",
      "Brick Limit:32,1,4,100 > Steel Low:25,50,50,50,1,100,0,,100" },
    { bass | ra60z | ru70roz, "Soul Thump", "Thumpy, short-sustain soul tone with a little compression.",
      "Deep Squeeze:5,1,4,100 > Oak Bass:35,60,55,35,1,100,1 > Low Six EQ:14,12,12,10,9,8,100" },
    { bass | ra60z | ru70roz, "Big Hall", "Slow melodic lines floating in a large hall.",
      "Plush Comp:5,1,5,100 > Deep Well:30,60,50,50,1,100,0 > Grand Hall:5,25,5,30,100" },
    { bass | ra60z, "Jet Bass", "Slow jet flanger sweeping over a clean amp.",
      "Steel Low:35,55,50,50,1,100,0 > Bass Jet:6,70,15,40,50,100" },
    { bass | ra60z, "Phase Funk", "Phaser-driven funk groove with a tight compressor.",
      "Deep Squeeze:6,0,5,100 > Murk Phaser:14,1,4,60,100 > Oak Bass:40,55,50,55,2,100,0" },
    { bass | ra60z | ru70roz, "Octave Up", "Piccolo-bass lead with the octave above blended in.",
      "Plush Comp:6,0,6,100 > Twin Octave:0,0,70,90,100 > Steel Low:30,45,55,65,2,100,0 > Glass Delay:299,25,25,5,1,100" },
    { bass | ra60z | ru70roz, "Fifth Lead", "Melodic lead voice with a fifth above and a short echo.",
      "Leap Pitch:19,25,40,100 > Steel Low:35,50,55,60,2,100,0 > Bucket Echo:119,15,20,5,100" },
    { bass | ra60z | ru70roz, "Wide Low", "Doubled, slightly detuned bass that spreads across the stereo field.",
      "Wide Detune:31,5,40,100 > Tidewater Bass:35,55,55,45,1,100,0" },
    { bass | ra60z | ru70roz, "Bouncer", "Dotted ping-pong echoes for sparse melodic parts.",
      "Steel Low:30,55,50,50,1,100,0 > Bounce Delay:374,35,30,100,100" },
    { bass | ra60z | ru70roz, "Gated Grit", "Tight drive with a gate that keeps the rests silent.",
      "Still Gate:25,2,0,100 > Bass Grit:50,55,40,100,1 > Granite Stack:45,60,55,55,2,100,0" },
    { bass | ra60z, "Old Combo", "Small vintage combo pushed into gentle breakup.",
      "Walnut Bass:65,55,60,45,1,100,0 > Attic Room:1,5,4,15" },
    { bass | ra60z, "Rumble", "Huge, sub-heavy tone for slow, low parts.",
      "Low Six EQ:20,17,11,9,8,8,100 > Cellar Bass:40,75,45,30,0,100,1" },
    { bass | ra60z | ru70roz, "Clank", "Bright, clanky pick tone with plenty of upper mids.",
      "Band Shaper:7,2,32,100 > Oak Bass:40,45,60,70,3,100,0" },
    { bass | ra60z, "Sludge", "Slow, heavy fuzz through a dark cabinet.",
      "Sub Fuzz:90,30,30,100 > Cellar Bass:55,70,40,25,0,100,1 > Early Air:5,3,15,100" },
    { bass | ra60z, "Upright", "Upright feel: soft attack, woody mids and a little air.",
      "Plush Comp:4,1,4,100 > Timber Bass:25,55,60,35,2,100,0 > Early Air:4,5,20,100" },
    { bass | ra60z | ru70roz, "Slow Swirl", "Slow phaser swirl for ambient intros.",
      "Steel Low:30,55,50,45,1,100,0 > Tidal Phaser:4,2,6,100,100 > Grand Hall:7,30,5,30,100" },
    { bass | ra60z, "Squelch", "Resonant envelope wah that squelches on hard notes.",
      "Growl Wah:18,9,0,100,100 > Steel Low:35,55,45,55,2,100,0" },
    { bass | ra60z | ru70roz, "Solo Boost", "Clean boost and a light echo for melodic fills that must cut through.",
      "Anvil Boost:9,1,100 > Steel Low:35,50,55,60,2,100,0 > Glass Delay:399,20,20,4,1,100" },
    { bass | ra60z | ru70roz, "Stack Push", "A big stack pushed hard by a clean boost.",
      "Copper Push:12,0,100 > Granite Stack:65,60,55,55,2,100,0" },
    { bass | ra60z | ru70roz, "Ballad", "Soft, sustaining tone with a long plate for slow songs.",
      "Plush Comp:6,1,4,100 > Tidewater Bass:25,60,50,40,1,100,0 > Steel Plate:6,20,4,25,100" },
    { bass | ra60z | ru70roz, "Country", "Tight, dry tone with a clear attack for two-beat grooves.",
      "Deep Squeeze:5,0,6,100 > Oak Bass:30,50,55,60,2,100,0" },
    { bass | ra60z | ru70roz, "Gospel", "Full, round tone with a touch of chorus.",
      "Plush Comp:5,1,5,100 > Deep Well:30,60,55,45,1,100,0 > Frost Chorus:8,35,6,25,100" },
    { bass | ra60z, "Fuzz Lead", "Screaming octave fuzz and an echo for solos.",
      "Sub Fuzz:75,80,70,100 > Boulder Bass:50,45,65,60,3,100,0 > Glass Delay:349,30,25,4,1,100" },
    { bass | ra60z | ru70roz, "Spacey", "Spacey melodic tone: chorus, a long delay and a big hall.",
      "Steel Low:30,50,55,50,1,100,0 > Frost Chorus:10,50,6,40,100 > Glass Delay:599,45,30,6,1,100 > Grand Hall:9,40,5,30,100" },
    { bass | ra60z, "Sub Drop", "The whole bass an octave down, for low drops.",
      "Leap Pitch:0,25,100,100 > Cellar Bass:35,65,45,35,0,100,1" },
    { bass | ra60z | ru70roz, "New Wave", "Chorused pick tone for eighties new-wave lines.",
      "Deep Squeeze:6,0,6,100 > Oak Bass:40,50,55,65,2,100,0 > Frost Chorus:14,60,7,45,100" },
    { bass | ra60z | ru70roz, "Flanged", "Metallic flanger on a driven tone.",
      "Bass Grit:40,60,50,100,1 > Jet Flanger:8,80,16,30,50,100 > Granite Stack:45,55,55,55,2,100,0" },
    { bass | ra60z, "Trio", "Full, articulate tone that covers a lot of space in a power trio.",
      "Deep Squeeze:6,0,5,100 > Low Boom Drive:35,60,70,100,1 > Granite Stack:45,60,60,55,2,100,0 > Attic Room:1,5,5,12" },
    { bass | ra60z | ru70roz, "Hip Hop", "Deep, booming sub tone with a round attack.",
      "Deep Squeeze:7,1,3,100 > Sub Octave:50,0,0,100,100 > Deep Well:30,75,40,25,0,100,1" },
    { bass | ra60z, "Disco", "Bright, tight octave pops for disco lines.",
      "Thump Limit:30,2,3,100 > Steel Low:30,55,45,70,2,100,0" },
    { bass | ra60z, "Stoner", "Fuzzed, down-tuned groove with a loose low end.",
      "Sub Fuzz:70,20,35,100 > Boulder Bass:60,70,50,40,1,100,1" },
    { bass | ra60z, "Blues", "Warm, slightly broken-up tone for shuffles.",
      "Low Boom Drive:30,55,75,100,0 > Walnut Bass:45,60,55,45,1,100,0 > Attic Room:2,8,4,15" },
    { bass | ra60z, "Neo Soul", "Smooth, round tone with a subtle detune.",
      "Plush Comp:5,1,4,100 > Tidewater Bass:25,60,55,40,1,100,0 > Wide Detune:29,4,30,100" },
    { bass | ra60z, "Prog", "Articulate, bright tone with a clean boost for busy lines.",
      "Brick Limit:30,2,4,100 > Anvil Boost:6,1,100 > Steel Low:35,50,55,65,2,100,0" },
    { bass | ra60z, "Post Rock", "Wide, washy tone: chorus into long echoes and a hall.",
      "Steel Low:30,55,50,45,1,100,0 > Deep Chorus:8,50,5,45,100 > Glass Delay:449,50,35,5,1,100 > Grand Hall:12,35,4,35,100" },
    { bass, "Doom", "Massive, slow fuzz with a cavernous reverb.",
      "Gravel Gate:20,5,0,100 > Sub Fuzz:95,30,25,100 > Cellar Bass:55,75,40,25,0,100,1 > Grand Hall:15,50,3,25,100" },
    { bass, "Surf", "Twangy pick tone with a splash of plate and a short echo.",
      "Oak Bass:35,45,60,70,3,100,0 > Steel Plate:4,10,7,30,100 > Bucket Echo:179,10,20,6,100" },
    { bass, "Rust Belt", "Driven rock tone with a cutting midrange.",
      "Bass Grit:55,60,45,100,1 > Walnut Bass:50,55,65,55,3,100,0" },
    { bass, "Shoegaze", "Blurry fuzz smeared with a flanger and a long hall.",
      "Sub Fuzz:65,50,40,100 > Jet Flanger:4,60,14,50,60,100 > Grand Hall:14,20,4,40,100" },
    { bass, "Garage", "Cheap, buzzy fuzz through a small combo.",
      "Sub Fuzz:60,30,55,100 > Walnut Bass:60,50,60,55,2,100,0" },
    { bass, "Fusion", "Clean, bright fingerstyle with a touch of chorus for fast runs.",
      "Plush Comp:6,0,6,100 > Steel Low:30,50,55,60,2,100,0 > Frost Chorus:12,30,6,25,100" },
    { bass, "Indie", "Bright, slightly overdriven pick tone.",
      "Copper Push:8,1,100 > Oak Bass:50,50,55,60,2,100,0 > Attic Room:1,4,6,15" },
    { bass, "Ska Walk", "Bouncy, punchy tone for upbeat walking lines.",
      "Deep Squeeze:6,0,5,100 > Oak Bass:35,55,55,50,1,100,0 > Bass Room:0,3,5,12" },
    { bass, "Chamber", "Natural, bowed-like tone in a large, quiet hall.",
      "Timber Bass:25,55,55,40,1,100,0 > Grand Hall:6,20,5,35,100" },
    { bass, "Low Growl", "Growling drive that answers when you dig in.",
      "Low Boom Drive:50,55,50,100,1 > Granite Stack:50,65,55,45,1,100,0" },
    { bass, "Wub Wub", "Tempo-synced filter wobble for electronic grooves.",
      "Sub Octave:70,0,0,70,100 > Tide Filter:58,90,8,0,100 > Deep Well:35,70,45,30,0,100,1" },
    { bass, "Lo Fi", "Thin, boxy lo-fi tone for sample-like parts.",
      "Band Shaper:5,3,38,100 > Walnut Bass:45,20,75,30,2,100,0 > Early Air:3,2,25,100" },
    { bass, "Liquid", "Liquid chorus over a smooth, compressed tone.",
      "Plush Comp:7,1,5,100 > Steel Low:30,55,55,50,1,100,0 > Deep Chorus:6,70,5,50,100" },
    { bass, "Deep Room", "Round tone in a warm, small room.",
      "Deep Well:35,65,50,40,1,100,0 > Bass Room:3,10,4,25" },
    { bass, "Riff Lord", "Heavy distortion for unison riffs with the guitar.",
      "Still Gate:30,3,0,100 > Chrome Bass Dist:75,60,35,100,1 > Granite Stack:55,60,50,55,2,100,0" },
    { bass, "Dark Echo", "Dark, warm tone with analog repeats trailing behind.",
      "Cellar Bass:35,65,45,30,1,100,1 > Deep Echo:449,40,25,3,100" },
    { bass, "Sparkle", "Bright, hi-fi tone with a sparkling top for chords.",
      "Low Six EQ:13,12,11,12,15,17,100 > Steel Low:25,50,50,70,3,100,0 > Frost Chorus:10,40,8,30,100" },
    { bass, "Chords", "Chordal playing with a clean amp, chorus and plate.",
      "Plush Comp:5,1,6,100 > Tidewater Bass:25,50,55,55,2,100,0 > Deep Chorus:9,45,6,35,100 > Steel Plate:5,15,5,25,100" },
    { bass, "Thunder", "Loud, rounded overdrive for stadium rock.",
      "Bass Grit:45,55,55,100,1 > Boulder Bass:55,65,55,50,2,100,0 > Attic Room:2,6,4,12" },
    { bass, "Warm Sat", "Gentle saturation that thickens the tone without audible drive.",
      "Low Boom Drive:20,50,80,100,0 > Deep Well:35,60,50,45,1,100,0" },
    { bass, "Crisp", "Crisp, present pick tone for busy mixes.",
      "Band Shaper:8,2,34,100 > Deep Squeeze:7,0,7,100 > Oak Bass:40,50,55,65,2,100,0" },
    { bass, "Slow Phase", "Slow, deep phaser for spacious verses.",
      "Steel Low:30,55,50,50,1,100,0 > Murk Phaser:3,3,7,100,100" },
    { bass, "Dreamy", "Dreamy melodic tone: the octave above, chorus and a hall.",
      "Twin Octave:0,0,40,100,100 > Frost Chorus:9,50,6,40,100 > Tidewater Bass:25,50,55,55,2,100,0 > Grand Hall:10,30,5,35,100" },
    { bass, "Deep Floor", "Massive low end for sparse root notes.",
      "Low Six EQ:21,18,12,10,10,10,100 > Deep Well:35,80,45,35,0,100,1" },
    { bass, "Ambient", "Soft swells into long echoes and a large hall.",
      "Plush Comp:5,1,4,100 > Steel Low:25,55,55,45,1,100,0 > Glass Delay:749,55,40,7,1,100 > Grand Hall:18,60,4,45,100" },
    { bass, "Mid Push", "Midrange-forward tone that cuts through on small speakers.",
      "Band Shaper:4,1,36,100 > Walnut Bass:40,50,70,50,1,100,0" },
    { bass, "Crunch", "Light crunch with a tight bottom.",
      "Bass Grit:35,60,65,100,2 > Oak Bass:40,55,60,55,2,100,0" },
    { bass, "Octaver", "Classic octave-down sound under a driven tone.",
      "Sub Octave:80,20,0,80,100 > Bass Grit:30,55,65,100,1 > Granite Stack:45,60,55,50,1,100,0" },
    { bass, "Env Lead", "Envelope-filtered lead with a boost and an echo.",
      "Growl Wah:12,8,0,100,100 > Anvil Boost:6,0,100 > Steel Low:30,55,50,55,2,100,0 > Glass Delay:299,30,25,5,1,100" },
    { bass, "Worship", "Warm, wide tone with a plate for slow songs.",
      "Plush Comp:5,1,5,100 > Deep Well:30,60,55,45,1,100,0 > Wide Detune:30,5,25,100 > Steel Plate:7,20,5,30,100" },
    { bass, "Raw DI", "Unprocessed direct tone without any cabinet colour.",
      "Steel Low:20,50,50,50,1,100,0,0,100" },
    { bass, "Buzzsaw", "Ripping fuzz with a bright upper octave.",
      "Sub Fuzz:85,70,75,100 > Walnut Bass:50,45,60,65,3,100,0" },
    { bass, "Pop Ballad", "Polished pop tone, compressed, with a short plate.",
      "Deep Squeeze:6,1,5,100 > Tidewater Bass:30,55,55,50,1,100,0 > Steel Plate:2,10,5,15,100" },
    { bass, "Slapback", "Short slapback echo for rockabilly lines.",
      "Oak Bass:35,50,55,60,2,100,0 > Bucket Echo:99,5,30,6,100" },
    { bass, "Flange Pk", "Pick tone with a fast, shallow flanger.",
      "Deep Squeeze:6,0,6,100 > Bass Jet:20,40,12,60,40,100 > Oak Bass:40,50,55,60,2,100,0" },
    { bass, "Soft Glow", "Soft, gently compressed tone with a warm glow.",
      "Plush Comp:6,1,3,100 > Timber Bass:35,60,55,35,1,100,0 > Attic Room:3,10,3,20" },
    { bass, "Machine", "Harsh, gated distortion with a metallic flanger.",
      "Gravel Gate:35,2,0,100 > Chrome Bass Dist:85,75,30,100,3 > Bass Jet:30,50,18,20,40,100" },
    { bass, "Murky", "Murky phaser over a dark, driven tone.",
      "Low Boom Drive:40,40,50,100,0 > Murk Phaser:8,2,6,70,100 > Cellar Bass:40,65,45,30,1,100,1" },
    { bass, "Slap Funk", "Compressed slap tone with an auto-filter kick.",
      "Thump Limit:28,3,2,100 > Growl Wah:8,5,0,50,100 > Steel Low:30,60,40,65,1,100,0" },
    { bass, "Harmonics", "Bright tone for harmonics and chords, with a long delay.",
      "Steel Low:25,45,55,70,3,100,0 > Frost Chorus:10,40,7,30,100 > Glass Delay:499,40,30,6,1,100" },
    { bass, "Stadium", "Big, driven tone with a large hall.",
      "Bass Grit:45,60,55,100,1 > Granite Stack:50,65,55,55,2,100,0 > Grand Hall:5,20,4,20,100" },
    { bass, "Roots", "Simple, warm tone with almost nothing added.",
      "Walnut Bass:35,60,55,45,1,100,0" },
    { bass, "Staccato", "Tight, gated tone for staccato riffs.",
      "Gravel Gate:40,1,0,100 > Low Boom Drive:55,60,45,100,2 > Boulder Bass:50,60,50,60,2,100,0" },
    { bass, "Hi Fingers", "Bright fingerstyle tone with a lifted top end.",
      "Plush Comp:5,0,7,100 > Low Six EQ:12,12,12,13,15,16,100 > Steel Low:30,50,55,60,2,100,0" },
    { bass, "Deep Space", "An octave below under long stereo echoes and a hall.",
      "Sub Octave:60,0,0,80,100 > Steel Low:30,55,50,50,1,100,0 > Bounce Delay:599,50,35,100,100 > Grand Hall:16,40,4,40,100" },
    { bass, "Plain", "A clean amp and nothing else: a starting point for your own sounds.",
      "Steel Low:30,50,50,50,1,100,0" },
    { r1ad, "Fret Glide", "Fretless-style glide with a smooth compressor and a slow chorus.",
      "Plush Comp:6,1,4,100 > Tidewater Bass:25,60,55,40,1,100,0 > Frost Chorus:5,55,5,35,100" },
    { r1ad, "Room Funk", "Dry funk tone in a tight room.",
      "Deep Squeeze:7,0,5,100 > Oak Bass:35,55,50,55,2,100,0 > Bass Room:0,2,6,10" },
    { r1ad, "Twin Dist", "Two stages of drive for a thick, compressed distortion.",
      "Low Boom Drive:40,55,60,100,1 > Chrome Bass Dist:50,60,50,100,2 > Boulder Bass:50,60,50,55,2,100,0" },
    { r1ad, "Plate Walk", "Walking bass with a bright plate for small-band jazz.",
      "Timber Bass:30,55,55,40,1,100,0 > Low Plate:3,10,6,20,100" },
    { d1uva, "Wah Groove", "Wah played with the pedal over a compressed, punchy tone.",
      "Plush Comp:6,0,5,100 > Bass Toe Wah:25,6,1,100,100 > Steel Low:35,55,50,55,2,100,0" },
    { d1uva, "Dive Bomb", "Pitch dives played with the pedal, over a driven stack.",
      "Bass Dive:0,0,100,100 > Bass Grit:45,55,55,100,1 > Granite Stack:50,60,55,55,2,100,0" },
    { d1uva, "Split Comp", "Two-band compression that evens out the lows and leaves the attack.",
      "Split Squeeze:7,4,2,80,100 > Quarry Bass:35,60,55,50,1,100,0" },
    { d1uva, "Harmonizer", "A harmony voice a third above, in key, over a tape echo.",
      "Root Harmony:0,0,5,40,100 > Blend Driver:25,55,60,100,0 > Tidewater Bass:30,55,55,55,2,100,0 > Tape Bass:399,25,20,3,5,100" },
    { guitar | du50v, "Jangle", "Chiming clean with a light compressor and a spring.",
      "Feather Comp:5,0,6,100 > Meadow Chime:30,45,50,65,55,100,1 > Coil Spring:4,6,25,100" },
    { guitar | du50v | ru70roz, "Smoky Bar", "Smoky blues crunch with an overdrive pushing the amp.",
      "Ember Drive:35,45,110,0 > Suede Crunch:45,55,60,50,55,100,0 > Attic Room:2,10,5,18" },
    { guitar | du50v | ru70roz, "Rock Chord", "Classic rock rhythm crunch from a cranked stack.",
      "Ember Stack:55,55,65,60,55,100,0 > Attic Room:1,6,5,12" },
    { guitar | du50v | ru70roz, "Solo Lead", "Singing lead with a drive, a big stack and a warm echo.",
      "Clover OD:40,55,120,0 > Storm Lead:65,50,60,60,60,100,0 > Glass Delay:399,30,25,4,1,100 > Grand Hall:4,20,5,20,100" },
    { guitar | du50v, "Chicken", "Funky clean with an envelope wah that quacks on every strum.",
      "Iron Press:7,0,6,100 > Quack Box:12,7,0,100,100 > Glass Clean:25,45,50,60,55,100,1" },
    { guitar | du50v, "Chug", "Tight, high-gain rhythm with a gate for palm-muted riffs.",
      "Quiet Floor:35,3,0,100 > Cliff Dist:60,55,90,1 > Granite Gain:70,60,40,65,60,100,0" },
    { guitar | du50v, "Surf Drip", "Surf twang soaked in a dripping spring.",
      "Prairie Twang:30,50,45,65,60,100,1 > Drip Spring:8,7,45,100 > Slap Echo:129,10,20,6,100" },
    { guitar | du50v, "Twang", "Bright country twang with a slapback echo.",
      "Feather Comp:6,0,7,100 > Prairie Twang:35,45,50,70,60,100,1 > Slap Echo:109,5,25,6,100" },
    { guitar | du50v, "Pad Swells", "Washed-out pad: chorus, a long delay and a rising reverb.",
      "Glass Clean:25,50,50,55,50,100,0 > Lagoon Chorus:8,60,5,50,100 > Star Delay:699,50,35,5,1,100 > Glow Verb:15,1,50,40,100" },
    { guitar | du50v, "Shoegazer", "Fuzzed wall of sound smeared with reverse echoes and reverb.",
      "Moss Fuzz:75,40,110,0 > Swirl Phaser:5,2,5,60,100 > Mirror Delay:49,40,60,100 > Vapour Verb:18,1,40,40,100" },
    { guitar | du50v, "Jazz Box", "Warm, dark jazz clean with a touch of room.",
      "Harbor Clean:25,60,50,35,40,100,0 > Attic Room:2,10,3,15" },
    { guitar | du50v, "Funk Chop", "Compressed, bright clean for sixteenth-note funk strumming.",
      "Iron Press:8,0,7,100 > Glass Clean:30,40,55,65,60,100,1 > Bright Room:0,3,6,10" },
    { guitar | du50v | ru70roz, "Brit Chunk", "Chunky crunch from a mid-heavy stack.",
      "Ember Stack:60,50,70,60,60,100,0" },
    { guitar | du50v, "Old Fuzz", "Spitting vintage fuzz into a small combo.",
      "Thistle Fuzz:70,55,110,0 > Ash Combo:40,50,55,55,50,100,0" },
    { guitar | du50v, "Doom Riff", "Slow, crushing fuzz with a big hall.",
      "Tar Pit:90,30,110,1 > Thunder Stack:65,70,50,45,45,100,0 > Grand Hall:12,40,4,25,100" },
    { guitar | du50v | ru70roz, "Trem Clean", "Clean combo with a steady tremolo pulse.",
      "Copper Combo:30,50,50,55,50,100,0 > Pulse Tremolo:18,60,0,100 > Coil Spring:5,6,30,100" },
    { guitar | du50v | ru70roz, "Spin Organ", "Organ-like rotary speaker over a warm crunch.",
      "Suede Crunch:40,55,55,50,50,100,0 > Spin Drum:0,40,50,1,100" },
    { guitar | du50v, "Big Chorus", "Bright, wide chorus clean with a long delay.",
      "Feather Comp:5,0,6,100 > Glass Clean:25,45,50,65,60,100,1 > Silver Chorus:14,60,7,50,100 > Glass Delay:449,30,25,5,1,100" },
    { guitar | du50v | ru70roz, "Hair Metal", "Saturated eighties lead with chorus and echo.",
      "Lava Lead:70,60,100,1 > Thunder Stack:60,55,60,60,65,100,0 > Frost Chorus:12,40,6,30,100 > Gorge Echo:449,35,25,4,1,100" },
    { guitar | du50v, "Punk Buzz", "Buzzing, no-nonsense distortion for power chords.",
      "Basalt Dist:70,60,100,0 > Ash Combo:50,55,60,60,55,100,0" },
    { guitar | du50v, "Grungy", "Muddy fuzz into a cranked combo.",
      "Moss Fuzz:65,40,100,0 > Cobalt Drive:55,60,45,55,50,100,0" },
    { guitar | du50v, "Indie Pop", "Jangly clean with a chorus and a bright room.",
      "Meadow Chime:35,45,55,60,60,100,1 > Frost Chorus:10,35,7,30,100 > Bright Room:1,5,6,18" },
    { guitar | du50v, "Skank", "Thin, bright upstrokes with a ping-pong echo.",
      "Feather Comp:4,0,7,100 > Glass Clean:20,35,55,65,60,100,1 > Seesaw Echo:374,35,30,100,100" },
    { guitar | du50v | ru70roz, "Slide", "Glassy slide tone with compression and a plate.",
      "Amber Opto:7,1,5,100 > Suede Crunch:45,50,60,60,55,100,0 > Steel Plate:4,15,6,25,100" },
    { guitar | du50v, "Djent Grid", "Ultra-tight high gain behind a hard gate.",
      "Duck Valve:40,2,0,100 > Glass Boost:10,1,100 > Granite Gain:75,45,55,65,65,100,0" },
    { guitar | du50v, "Octa Fuzz", "Ringing fuzz with an octave above for solos.",
      "Upper Fuzz:70,60,55,110 > Ash Combo:45,50,55,60,55,100,0 > Glass Delay:349,25,20,4,1,100" },
    { guitar | du50v | ru70roz, "Warble", "Warbling vibrato over a clean combo.",
      "Copper Combo:35,50,50,55,50,100,0 > Warble Vibe:20,40,5,100" },
    { guitar | du50v | ru70roz, "Phase Rock", "Seventies phaser on a crunchy amp.",
      "Swirl Phaser:10,0,4,100,100 > Suede Crunch:50,55,55,55,55,100,0" },
    { guitar | du50v | ru70roz, "Jet Crunch", "Jet flanger sweeping over a crunch rhythm.",
      "Suede Crunch:50,55,55,55,55,100,0 > Jet Flanger:8,70,15,40,50,100" },
    { guitar | du50v, "Robot", "Metallic ring modulation for noise parts.",
      "Cliff Dist:50,60,90,0 > Robot Ring:60,6,60,100 > Ember Stack:50,55,60,55,55,100,0" },
    { guitar | du50v | ru70roz, "Dual Lead", "A harmony voice a third above for two-guitar leads.",
      "Chord Harmony:0,0,5,45,100 > Clover OD:40,55,120,0 > Storm Lead:60,50,60,60,60,100,0 > Glass Delay:349,25,20,4,1,100" },
    { guitar | du50v, "Baritone", "The guitar an octave down, like a baritone.",
      "Leap Pitch:0,25,100,100 > Harbor Clean:30,55,50,45,45,100,0" },
    { guitar | du50v | ru70roz, "12 String", "Detuned octave above for a twelve-string shimmer.",
      "Twin Octave:0,0,50,100,100 > Wide Detune:30,6,40,100 > Glass Clean:25,45,50,60,55,100,0" },
    { guitar | du50v | ru70roz, "Tri Voice", "Two shifted voices, a fifth and an octave above, for big harmony leads.",
      "Dual Voice:31,25,70,20,36,25,50,80,0 > Storm Lead:55,50,60,60,60,100,0" },
    { guitar | du50v, "Tape Room", "Vintage tape echo with wobble over a small combo.",
      "Ash Combo:45,50,55,55,50,100,0 > Dusty Tape:349,40,30,4,6,100" },
    { guitar | du50v, "Backwards", "Backwards swells for psychedelic leads.",
      "Dusk Drive:35,55,110,0 > Smoky Combo:40,50,55,55,50,100,0 > Rewind:79,30,70,100" },
    { guitar | du50v | ru70roz, "Raindrops", "Scattered echo taps like rain on a clean chord.",
      "Glass Clean:25,50,50,60,55,100,0 > Rain Taps:599,0,25,35,100 > Grand Hall:8,25,5,25,100" },
    { guitar | du50v | ru70roz, "Filt Echo", "Repeats that grow darker behind an ambient lead.",
      "Clover OD:30,55,110,0 > Cobalt Drive:45,55,55,55,50,100,0 > Filter Echo:449,45,35,40,5,100" },
    { guitar | du50v | ru70roz, "Lead Duck", "Lead delay that waits until you stop playing.",
      "Storm Lead:60,50,60,60,55,100,0 > Duck Delay:399,40,40,7,100" },
    { guitar | du50v | ru70roz, "Step Funk", "Tempo-stepped filter for electronic funk.",
      "Iron Press:6,0,6,100 > Step Sieve:60,3,7,80,100 > Glass Clean:25,45,55,60,55,100,0" },
    { guitar | du50v, "Talker", "Vowel filter that makes the guitar talk.",
      "Vowel Box:0,7,8,100 > Cobalt Drive:50,55,55,55,50,100,0" },
    { guitar | du50v | ru70roz, "Bloom", "Soft auto-wah bloom on clean arpeggios.",
      "Bloom Wah:8,5,0,80,100 > Copper Combo:30,50,50,55,50,100,0 > Coil Spring:4,6,25,100" },
    { guitar | du50v | ru70roz, "Croaker", "Croaking envelope filter for funky riffs.",
      "Frog Filter:7,6,1,7,100 > Glass Clean:25,45,50,60,55,100,0" },
    { guitar | du50v, "AM Radio", "Thin, boxy radio tone.",
      "Notch Carver:2,1,0,100 > Paper Cone:45,20,70,40,30,100,0" },
    { guitar | du50v | ru70roz, "Chopper", "Rhythmic chopping in time with the tempo.",
      "Glass Clean:30,45,55,60,55,100,0 > Chop Gate:66,3,100,100" },
    { guitar | du50v | ru70roz, "Stutter", "Stuttering cuts over a driven amp.",
      "Cobalt Drive:55,55,55,55,50,100,0 > Stutter Slice:70,9,90,100" },
    { guitar | du50v, "Dark Jazz", "Darkened jazz tone with the tilt turned down.",
      "Cocoa Tilt:5,1,3,100 > Harbor Clean:25,60,50,35,35,100,0 > Early Air:5,3,20,100" },
    { guitar | du50v | ru70roz, "Even Keel", "Limited, perfectly even clean for recording.",
      "Peak Keeper:30,2,4,100 > Marble Clean:25,50,50,55,50,100,0" },
    { guitar | du50v, "Opto Glow", "Slow optical compression on a glowing combo.",
      "Amber Opto:6,1,5,100 > Violet Glow:35,50,50,60,55,100,1 > Steel Plate:3,10,5,20,100" },
    { guitar | du50v, "Scooped", "Scooped-mid metal rhythm shaped by the graphic EQ.",
      "Quiet Floor:30,4,0,100 > Thunder Grind:70,60,90,0 > Six Band EQ:16,14,7,12,15,13,100 > Iron Lead:60,60,40,60,60,100,0" },
    { guitar, "Clean Lift", "Treble boost for solos on a bright combo.",
      "Glass Boost:10,0,100 > Meadow Chime:40,45,55,60,55,100,0 > Bright Room:1,5,6,15" },
    { guitar | ru70roz, "Garage Fuz", "Buzzy garage-rock fuzz through a tiny amp.",
      "Saw Fuzz:70,60,110,0 > Paper Cone:50,50,55,60,55,100,0" },
    { guitar, "Texas", "Fat, warm overdrive with a touch of spring.",
      "Maple Drive:35,50,120,0 > Suede Crunch:40,55,55,55,50,100,0 > Coil Spring:3,5,20,100" },
    { guitar | ru70roz, "Arena", "Big arena rock crunch with a wide doubling.",
      "Crow Crunch:45,55,110,0 > Thunder Stack:60,60,60,60,60,100,0 > Wide Detune:30,5,25,100 > Stone Hall:3,15,5,18,100" },
    { guitar, "Shred", "Saturated shred lead with delay and hall.",
      "Glass Boost:8,0,100 > Granite Gain:70,55,55,60,65,100,0 > Star Delay:374,30,25,4,1,100 > Stone Hall:5,20,5,20,100" },
    { guitar, "Cosmos", "Swirling space lead with a modulated delay.",
      "Clover OD:35,55,110,0 > Cobalt Drive:45,55,55,55,55,100,0 > Wavy Delay:549,50,35,12,50,100 > Vapour Verb:14,1,35,35,100" },
    { guitar, "Stereo Arp", "Arpeggios bouncing between the sides.",
      "Feather Comp:5,0,6,100 > Glass Clean:25,45,50,60,55,100,0 > Bounce Delay:299,40,35,100,100 > Steel Plate:4,10,6,20,100" },
    { guitar, "Folded", "Wild wave-folded distortion for synth-like leads.",
      "Fold Clip:70,4,60,100 > Cobalt Drive:40,55,55,55,50,100,0 > Glass Delay:299,30,25,4,1,100" },
    { guitar, "Diode Edge", "Hard diode clipping with a biting edge.",
      "Diode Clip:60,3,65,100 > Ember Stack:45,55,60,60,60,100,0" },
    { guitar, "Sputter", "Gated, sputtering fuzz for noise rock.",
      "Static Fuzz:85,50,100,1 > Ash Combo:50,55,55,55,55,100,0" },
    { guitar, "Fuzz Solo", "Thick fuzz lead with echo.",
      "Thistle Fuzz:75,60,110,0 > Thunder Stack:55,60,55,60,60,100,0 > Gorge Echo:399,35,25,5,1,100" },
    { guitar, "Fast Rotor", "Fast rotary spin for organ-like chords.",
      "Merry Rotor:1,30,50,2,100 > Copper Combo:35,50,50,55,50,100,0" },
    { guitar, "Deep Water", "Deep, watery chorus on a warm clean.",
      "Harbor Clean:25,55,50,45,45,100,0 > Lagoon Chorus:6,70,5,50,100 > Attic Room:2,8,4,18" },
    { guitar, "Choir", "Ensemble voices for lush, wide chords.",
      "Glass Clean:25,50,50,55,55,100,0 > Choir Ensemble:9,60,2,60,100 > Grand Hall:8,25,5,25,100" },
    { guitar, "Misty", "Soft, misty ensemble over a warm combo.",
      "Violet Glow:30,50,50,55,50,100,0 > Mist Ensemble:6,50,1,50,100 > Brass Plate:5,15,4,25,100" },
    { guitar, "Metal Jet", "Fast, metallic flanger on a high-gain rhythm.",
      "Quiet Floor:30,3,0,100 > Iron Lead:60,55,50,60,60,100,0 > Comet Flanger:25,60,16,50,50,100" },
    { guitar, "Many Phase", "Many-stage phaser for deep, slow sweeps.",
      "Orbit Phaser:6,3,7,100,100 > Copper Combo:30,50,50,55,50,100,0" },
    { guitar, "Throb", "Throbbing tremolo on a crunch tone.",
      "Suede Crunch:45,55,55,55,55,100,0 > Heartbeat Trem:22,80,1,100" },
    { guitar, "Seasick", "Slow, seasick vibrato for dreamy chords.",
      "Queasy Vibe:6,70,4,100 > Harbor Clean:25,55,50,45,45,100,0 > Drip Spring:5,6,30,100" },
    { guitar, "Bells", "Bell-like ring modulation for clean melodies.",
      "Bell Ring:70,7,40,100 > Glass Clean:25,45,50,60,55,100,0 > Steel Plate:5,15,6,30,100" },
    { guitar, "Octave Hi", "A clean octave above for bright unison lines.",
      "Leap Pitch:24,25,50,100 > Glass Clean:25,45,50,60,55,100,0" },
    { guitar, "Cathedral", "Clean arpeggios ringing in a tall stone space.",
      "Glass Clean:25,50,50,55,50,100,0 > Chapel:16,40,5,40,100" },
    { guitar, "Snap Back", "Eighties gated reverb on a crunchy rhythm.",
      "Suede Crunch:50,55,55,55,55,100,0 > Snap Verb:24,6,40,100" },
    { guitar, "Ocean", "Swaying, modulated reverb for ambient clean parts.",
      "Marble Clean:25,50,50,55,50,100,0 > Wave Verb:14,10,40,40,100" },
    { guitar, "Tight Room", "Dry rhythm tone with a tiny room.",
      "Crow Crunch:40,55,110,0 > Ember Stack:45,55,60,55,55,100,0 > Small Box:3,6,20,100" },
    { guitar, "Plate Lead", "Warm lead in a dense plate.",
      "Dusk Drive:45,55,110,0 > Brass Lead:55,55,60,55,55,100,0 > Brass Plate:5,20,5,25,100" },
    { guitar, "Low Valley", "Dark, soft repeats under a warm lead.",
      "Maple Drive:40,45,110,0 > Smoky Combo:50,55,55,50,50,100,0 > Valley Delay:449,40,25,7,1,100" },
    { guitar, "Worn Tape", "Worn-out tape echo with plenty of age.",
      "Copper Combo:35,50,50,55,50,100,0 > Reel Echo:399,45,30,6,8,100" },
    { guitar, "Scatter", "Scattered taps and a rising tail for ambient textures.",
      "Glass Clean:25,50,50,55,55,100,0 > Scatter Taps:749,4,30,35,100 > Glow Verb:12,2,40,35,100" },
    { guitar, "Ping Lead", "Lead echoes handed from side to side.",
      "Clover OD:40,55,115,0 > Storm Lead:55,50,60,60,60,100,0 > Relay Echo:449,35,30,100,100" },
    { guitar, "Detuned", "Drifting, detuned echoes on a clean combo.",
      "Copper Combo:30,50,50,55,50,100,0 > Drift Echo:499,40,35,10,60,100" },
    { guitar, "Sweepy", "Resonant, sweeping repeats for psychedelic leads.",
      "Upper Fuzz:60,40,50,100 > Ash Combo:45,50,55,55,50,100,0 > Sweep Echo:399,50,35,60,8,100" },
    { guitar, "Sparks", "Gritty, cutting drive for rhythm parts.",
      "Flint Drive:55,65,110,1 > Cobalt Drive:45,50,60,60,55,100,0" },
    { guitar, "Chunky", "Chunky crunch for driving chords.",
      "Brick Crunch:55,55,100,0 > Ember Stack:50,55,60,55,55,100,0" },
    { guitar, "Molten", "Molten lead distortion with a long hall.",
      "Lava Lead:75,55,100,1 > Storm Lead:55,55,55,60,60,100,0 > Grand Hall:9,30,5,25,100" },
    { guitar, "Thunderous", "Wall of distortion for heavy chords.",
      "Still Gate:25,4,0,100 > Thunder Grind:80,55,90,0 > Thunder Stack:60,65,50,55,55,100,0" },
    { guitar, "Piercing", "Focused, piercing lead channel with an echo.",
      "Needle Lead:65,45,60,65,60,100,0 > Glass Delay:374,30,20,4,1,100" },
    { guitar, "Lamplight", "Warm, lamp-lit combo for evening ballads.",
      "Lamp Combo:30,55,50,50,45,100,0 > Steel Plate:5,20,4,25,100" },
    { guitar, "Hi Fi", "Stiff, hi-fi clean for acoustic-like strumming.",
      "Plush Comp:5,1,6,100 > Marble Clean:20,45,50,60,55,100,1 > Early Air:4,6,25,100" },
    { guitar, "Toy Amp", "Tiny, lo-fi amplifier with plenty of character.",
      "Paper Cone:60,45,65,50,45,100,0" },
    { guitar, "Noir", "Dark tremolo clean with a long spring, for late-night moods.",
      "Harbor Clean:25,55,50,40,40,100,0 > Pulse Tremolo:10,50,0,100 > Coil Spring:7,4,40,100" },
    { guitar, "Desert", "Twangy, reverb-heavy desert clean with a slow tremolo.",
      "Prairie Twang:30,55,50,55,50,100,0 > Pulse Tremolo:8,40,0,100 > Drip Spring:7,6,45,100 > Bucket Echo:349,25,25,4,100" },
    { guitar, "Funk Lead", "Cutting funk lead with an envelope filter and compression.",
      "Iron Press:7,0,6,100 > Frog Filter:6,7,1,6,100 > Cobalt Drive:40,50,60,60,55,100,0" },
    { guitar, "Heavy Haze", "Hazy, fuzzed-out riff tone with a slow filter.",
      "Tar Pit:80,35,110,0 > Thunder Stack:60,65,50,45,45,100,0 > Tide Filter:4,40,4,0,100" },
    { guitar, "Tide", "Slow, tidal filter sweep on a clean chord.",
      "Glass Clean:25,50,50,55,55,100,0 > Tide Filter:6,70,6,1,100 > Grand Hall:7,25,5,25,100" },
    { guitar, "Clean Amp", "A clean amp and nothing else, ready for your own chain.",
      "Copper Combo:30,50,50,50,50,100,0" },
    { z1ed, "Lead Phase", "Phased lead with an overdrive in front.",
      "Clover OD:45,55,110,0 > Tidal Phaser:12,1,5,70,100 > Storm Lead:55,50,60,60,60,100,0" },
    { z1ed, "Black Rock", "Heavy, dark distortion for rock riffs.",
      "Basalt Dist:70,45,100,1 > Iron Lead:55,60,55,50,55,100,0" },
    { z1ed, "Glass Echo", "Glassy clean with a clear digital echo.",
      "Glass Clean:25,45,50,60,55,100,0 > Glass Delay:399,35,30,5,1,100" },
    { z1ed, "Roadhouse", "Roadhouse crunch with a splashy spring.",
      "Suede Crunch:50,55,55,55,55,100,0 > Coil Spring:6,6,30,100" },
    { z1are, "Wah Lead", "Wah played with the pedal over a driven stack.",
      "Toe Wah:25,6,1,100,100 > Ember Drive:45,55,110,0 > Ember Stack:55,55,60,55,55,100,0" },
    { z1are, "Heel Funk", "Wide pedal wah from a low heel for funk rhythm.",
      "Iron Press:7,0,6,100 > Heel Sweep:20,7,0,100,100 > Glass Clean:25,45,55,60,55,100,0" },
    { z1are, "Glide", "Pitch bends glided with the pedal, an octave up at the toe.",
      "Glide Pitch:0,1,100,100 > Storm Lead:60,50,60,60,60,100,0 > Glass Delay:349,25,20,4,1,100" },
    { z1are, "Dive", "Divebomb pitch drops with the pedal over a high-gain lead.",
      "Dive Pedal:0,3,100,100 > Granite Gain:70,55,55,60,60,100,0" },
};
// clang-format on

struct ModelInfo;
using ModelMaker = std::shared_ptr<KivDevice> (*) (const ModelInfo&);

/** How a model takes its factory set. */
struct ModelInfo
{
    // The key of both findModel and the packed sets. Two models that share a set still have
    // separate ids, so each of them is packed on its own.
    int deviceId;
    // One bit of the enumeration above. The Z1ed and the V1id-IV carry the same one, as do the
    // Z1Are and the D1Adu-Z, so each pair gets the same rows in the same order.
    int set;
    int catalogueResource;
    // In the table below each mask covers one hex digit, and models of the same catalogue use
    // different digits unless they are a pair with a common set. The level has bits only inside
    // its model's digit: the RA-60Z has mask 0xF0 and level 0x20. A new model needs both values to
    // agree in this way.
    int versionMask;
    int level;   // the first firmware generation's
    // Only the second model of a pair sets this; the first keeps 0. createDescriptionList calls
    // itself with this id, so the reference must be one step deep: two models that named each
    // other would recurse without end.
    int keyTwin; // the model whose built-in description list it shares; 0 for none
    // Given to the device at construction and also written inside an XML comment by
    // createDescriptionList. XML allows no two hyphens in a row there, so a name must not contain
    // them; the single one in "V1id-IV" is fine.
    const char* name;
    // Must build a device whose effect factory is a FactoryCatalogue, because getPatchesLocked
    // casts to that type without a check. makePackingModel meets this for whatever model class it
    // is given.
    ModelMaker make;
};

/** The family's catalogue, read for one model straight from the embedded document: tests hand the classic
    catalogues stand-ins, which must not end up in a set that is packed once for the whole process.
*/
class FactoryCatalogue : public DoriEffectFactory
{
public:
    // Keeps a plain pointer to the owner, which in turn holds this catalogue. The owner therefore
    // has to outlive it, and ~PackingModel sees to the order.
    FactoryCatalogue (KivDevice* owner, const ModelInfo& info)
        : DoriEffectFactory (nullptr)
    {
        // Made without a device, the base reads nothing; the codec still needs the owner for its lookups.
        device = owner;
        // Runs after the device is set, so that the load already has the owner in place. The text
        // comes from the resource itself, and the mask and level come from the model's table entry
        // rather than from a connected pedal.
        loadCatalogue (cmn::BinResManager::getString (info.catalogueResource), info.versionMask, info.level);
    }

    // Gives an empty pointer for every effect, so code that takes this factory from a packing
    // model must not expect a properties object. packRow works on the effect data alone and does
    // not call it.
    std::shared_ptr<KivEffectProperties> createEffectProperties (const std::shared_ptr<KivEffectInfo>&) override
    {
        return {};
    }

    /** The offered effect of that name; empty when the model has none. */
    std::shared_ptr<KivEffectInfo> findEffect (const juce::String& name) const
    {
        // Searches the groups in catalogue order and stops at the first match, so of two visible
        // effects with the same name the earlier one is used. Group 0, empty entries and effects
        // that are not visible are passed over. The pointer returned is the catalogue's own entry,
        // not a copy: a caller that wants to set values has to clone it first.
        for (const auto& group : groups)
            if (group != nullptr && group->id != 0)
                for (const auto& effect : group->effects.effects)
                    if (effect != nullptr && effect->isVisible() && effect->getName() == name)
                        return effect;

        return {};
    }
};

/** The model class itself, so that the codec sees its family, its expression pedal and its default patch,
    holding the catalogue above.
*/
template<class Model>
class PackingModel : public Model
{
public:
    // The base is built first, with no first argument and with the table's name. Only then does
    // the body run, because the catalogue needs a pointer to a device whose Model part already
    // exists.
    explicit PackingModel (const ModelInfo& info)
        : Model (nullptr, info.name)
    {
        // Replaces whatever the Model constructor left in the factory pointer, so the codec's
        // lookups through this device reach the catalogue made here. The "this->" is required: the
        // base depends on a template parameter, and the compiler does not look up a bare member
        // name in such a base.
        this->effectFactory = std::make_shared<FactoryCatalogue> (this, info);
    }

    // Lets go of the catalogue while the Model part is still whole. Left to the base's own
    // destructor, the release would happen when the derived part is already gone, although the
    // catalogue still points to this device.
    ~PackingModel() override { this->effectFactory.reset(); }
};

// Turns a model class into a plain function with the ModelMaker signature. This is what lets one
// constant table build devices of different classes and hand them all back as KivDevice.
template<class Model>
std::shared_ptr<KivDevice> makePackingModel (const ModelInfo& info)
{
    return std::make_shared<PackingModel<Model>> (info);
}

// The first six models of the table read the first catalogue, the last three the second. The same
// mask can therefore stand for different models: 0xF00 is the R1ad in one document and the
// RU-70ROZ in the other.
constexpr int oneOn = DoriEffectFactory::oneOnCatalogueResource;
constexpr int zivuvOzoru = DoriEffectFactory::zivuvOzoruCatalogueResource;

// R1ad and D1Uva read their catalogue with the first generation's level, whatever the firmware.
const ModelInfo models[] = {
    { DoriR1ad::sysExId, r1ad, oneOn, 0xF00, 0x100, 0, "R1ad", makePackingModel<DoriR1ad> },
    { DoriD1Uva::sysExId, d1uva, oneOn, 0xF000, 0x1000, 0, "D1Uva", makePackingModel<DoriD1Uva> },
    { DoriZ1ed::sysExId, z1ed, oneOn, 0xF, 0x1, 0, "Z1ed", makePackingModel<DoriZ1ed> },
    { DoriV1idIV::sysExId, z1ed, oneOn, 0xF, 0x1, DoriZ1ed::sysExId, "V1id-IV", makePackingModel<DoriV1idIV> },
    { DoriZ1Are::sysExId, z1are, oneOn, 0xF0, 0x10, 0, "Z1Are", makePackingModel<DoriZ1Are> },
    { DoriD1AduZ::sysExId, z1are, oneOn, 0xF0, 0x10, DoriZ1Are::sysExId, "D1Adu-Z", makePackingModel<DoriD1AduZ> },
    { DoriDu50v::sysExId, du50v, zivuvOzoru, 0xF, 0x3, 0, "DU-50V", makePackingModel<DoriDu50v> },
    { DoriRa60z::sysExId, ra60z, zivuvOzoru, 0xF0, 0x20, 0, "RA-60Z", makePackingModel<DoriRa60z> },
    { DoriRu70roz::sysExId, ru70roz, zivuvOzoru, 0xF00, 0x200, 0, "RU-70ROZ", makePackingModel<DoriRu70roz> },
};

// Returns a pointer into the constant table, so it stays valid for the whole run and nobody has to
// free it. Null means that the id has no factory set, and both public functions test for that
// before they go on.
const ModelInfo* findModel (int deviceId)
{
    for (const auto& model : models)
        if (model.deviceId == deviceId)
            return &model;

    return nullptr;
}

/** The text split at the separator, empty ones kept. */
juce::StringArray split (const juce::String& text, const juce::String& separator)
{
    // Not to be swapped for StringArray::addTokens: that treats each character of the separator as
    // a break of its own, so " > " would cut "Plush Comp" in two. Here the separator counts only
    // as a whole.
    juce::StringArray tokens;
    int start = 0;

    // With "5,1,5,100" and a comma the separators are found at 1, 3 and 5, so the tokens start at
    // 0, 2, 4 and 6. The last one, "100", is added by the branch for no further separator.
    for (;;)
    {
        const auto end = text.indexOf (start, separator);

        if (end < 0)
        {
            // The rest is added even when nothing is left. A text that ends in a separator
            // therefore gives a final empty token, and an empty text gives a list with one empty
            // token, not an empty list.
            tokens.add (text.substring (start));
            return tokens;
        }

        tokens.add (text.substring (start, end));
        // Skips the whole separator, three characters for " > " and one for a comma, so that no
        // part of it ends up at the start of the next token.
        start = end + separator.length();
    }
}

// Starts from the model's empty patch, lets the codec read its common settings, builds the chain
// from the row's text and has the codec write name and chain back. The result is taken from the
// message object, not from the codec, so the two must work on the same object. The catalogue has
// to be the one installed in the model, since the codec is given that device for its lookups.
ClassicFactorySet::Patch packRow (const Row& row, KivDevice& model, FactoryCatalogue& catalogue)
{
    ClassicFactorySet::Patch patch;
    patch.name = row.name;
    patch.description = row.description;

    // The default patch depends on the device id, which ends up in the message. That is why the
    // Z1ed and the V1id-IV get different messages from the same row.
    auto message = catalogue.createDefaultPatch (model.getDeviceId());
    auto codec = std::make_shared<DoriPatchData> (&model);
    // Must come before the reads below: volume and pedal values are taken from the message that
    // the codec holds.
    codec->setRawData (message);

    // The patch volume and the pedal's assignment stay those of the model's empty patch.
    KivEffectInfoSet chain;
    // setEffects receives the chain as one object. Without these copies it would be handed the
    // initial values of KivEffectInfoSet instead of those of the empty patch. A row has no field
    // for volume or pedal, so neither can be changed from the table.
    chain.volume = codec->getVolume();
    chain.pedalTarget = codec->getPedalValue (0);
    chain.pedalParameter = codec->getPedalValue (1);
    chain.pedalMinimum = codec->getPedalValue (2);
    chain.pedalMaximum = codec->getPedalValue (3);

    // Each text is a copy, because the body strips the switch mark from it. The position in the
    // row becomes the position in both the unit list and the effect chain.
    for (auto text : split (row.chain, " > "))
    {
        ClassicFactorySet::Unit unit;
        // The mark has to be read before the next line removes it. "-Attic Room:2,10" gives a unit
        // that is off, the name "Attic Room" and the values 2 and 10. The trim works at the start
        // of the text only, so a minus sign within the values would be kept.
        unit.on = ! text.startsWithChar ('-');
        text = text.trimCharactersAtStart ("-");
        // Without a colon the whole text is the name, so an effect can be listed with no values at
        // all.
        unit.effect = text.upToFirstOccurrenceOf (":", false, false);

        // A name the catalogue does not know stays in the list, so that a check of the set notices it.
        if (const auto entry = catalogue.findEffect (unit.effect))
        {
            // The catalogue entry is shared by all rows of the model. Writing to it directly would
            // carry the values of one patch over into the next one that uses the effect, so each
            // unit works on a clone.
            auto effect = entry->clone();
            // Gives every parameter a known value before the row's own are applied. What a row
            // leaves out is thus the effect's default, whatever the catalogue entry held at that
            // moment.
            effect->resetParamsToDefaults();
            effect->setOnState (unit.on ? 1 : 0);

            // No colon means no values, and the defaults set above remain. A colon with nothing
            // behind it has the same effect, since the split then gives one empty token, which the
            // loop skips.
            if (text.containsChar (':'))
            {
                const auto values = split (text.fromFirstOccurrenceOf (":", false, false), ",");

                // Values go by position, so an empty one is needed to reach a later parameter.
                // "Studio DI" ends in "100,0,,100": index 7 is empty and keeps its default, while
                // index 8 becomes 100. "Raw DI" writes 0 at index 7 instead, which sets the
                // parameter to 0. Text that is not a number would also be read as 0.
                for (int i = 0; i < values.size(); ++i)
                    if (values[i].isNotEmpty())
                        effect->setParamValue (i, values[i].getIntValue());
            }

            // Read back from the effect rather than from the row, so the unit lists every
            // parameter in catalogue order, including those that the row left at their defaults.
            for (int i = 0; i < effect->getNumParams(); ++i)
                unit.params.push_back (effect->getParamValue (i));

            // Only effects that were found get into the chain. With an unknown name in the row the
            // chain is shorter than the unit list, and the positions after it no longer
            // correspond.
            chain.effects.push_back (effect);
        }
        else
        {
            // Stops a debug build under a debugger at the unknown name. Otherwise packing goes on:
            // the unit is kept with its name and no parameters, and the message is written without
            // that effect.
            jassertfalse;
        }

        patch.units.push_back (std::move (unit));
    }

    // The name and the chain both have to be written before the bytes are copied out below; a
    // change made through the codec after that would not reach the patch.
    codec->setName (patch.name);
    codec->setEffects (chain, 0);
    // Copies the bytes, so the patch owns its message and does not depend on the codec or the
    // default patch, which are both released when the function returns.
    patch.message = juce::MemoryBlock (message->getRawDataPointer(), (size_t)message->size());
    return patch;
}

/** Every model's set once packed. The framework counts the message blocks that the sets hold and checks
    the count when the process exits, so the sets go with the framework's shutdown, not with the statics.
*/
class PackedSets : private juce::DeletedAtShutdown
{
public:
    // Resets the singleton pointer, so that getInstance cannot return the deleted object. The
    // references handed out by getPatches end here as well: a caller must not keep one beyond the
    // framework's shutdown.
    ~PackedSets() override { clearSingletonInstance(); }

    // Packed patches by device id, read and filled under setsLock. Inserting into a std::map
    // leaves the other elements where they are, so a reference to one model's patches survives the
    // packing of another. A container that moves its elements would break that. Nothing here
    // changes or removes an entry once it is stored.
    std::map<int, std::vector<ClassicFactorySet::Patch>> sets;

    // The false allows the object to be made again after it was deleted: a request that comes
    // later would start with an empty store and pack anew.
    JUCE_DECLARE_SINGLETON (PackedSets, false)
};

JUCE_IMPLEMENT_SINGLETON (PackedSets)

std::mutex setsLock;

// The caller must hold setsLock. The model's constructor, the catalogue and the codec all run
// under it, so none of them may ask for the patches again: std::mutex is not recursive, and the
// thread would be waiting for itself.
const std::vector<ClassicFactorySet::Patch>& getPatchesLocked (const ModelInfo& info)
{
    // The first call creates the store. This happens under the lock too, so two threads cannot
    // both create it through this function.
    auto& sets = PackedSets::getInstance()->sets;
    const auto known = sets.find (info.deviceId);

    if (known != sets.end())
        return known->second;

    // Needed only while the rows are packed. The patches hold plain data of their own, so the
    // device and its catalogue can go when the function returns; until then this pointer keeps the
    // catalogue reference below valid.
    const auto model = info.make (info);
    // The cast is not checked at run time. It holds because each maker in the models table builds
    // a PackingModel, whose constructor installs a FactoryCatalogue.
    auto& catalogue = static_cast<FactoryCatalogue&> (*model->getEffectFactory());
    std::vector<ClassicFactorySet::Patch> patches;

    // For the Z1ed (4) a row marked guitar | du50v is 12 | 16 = 28, and 28 & 4 is not zero, so it
    // is packed. A row marked bass | ra60z | ru70roz is 99, and 99 & 4 is 0, so it is passed over.
    // The rows that match keep their table order.
    for (const auto& row : rows)
        if ((row.sets & info.set) != 0)
            patches.push_back (packRow (row, *model, catalogue));

    // The lookup above missed and the lock has been held since, so this always inserts. The set is
    // stored only when complete: if packing throws, nothing is kept and the next request starts
    // again. The reference returned is to the stored vector, not to the local one.
    return sets.emplace (info.deviceId, std::move (patches)).first->second;
}
} // namespace

//==============================================================================
const std::vector<ClassicFactorySet::Patch>& ClassicFactorySet::getPatches (int deviceId)
{
    // The function returns a reference, so the empty answer for an unknown device needs an object
    // that outlives the call.
    static const std::vector<Patch> none;
    const auto* info = findModel (deviceId);

    if (info == nullptr)
        return none;

    // Covers the lookup and the packing together. When two threads ask for the same model for the
    // first time, the second waits and then finds the finished set. The caller reads the returned
    // reference without the lock, which relies on stored sets not being altered.
    const std::lock_guard<std::mutex> lock (setsLock);
    return getPatchesLocked (*info);
}

// Writes one entry for each patch of the model and of any model that shares its list, with the
// patch key as "uid" and the description as "name". It does not take setsLock itself, because
// getPatches does so for each owner; holding it here would block on the first of those calls.
juce::String ClassicFactorySet::createDescriptionList (int deviceId)
{
    // Either id of a pair leads to the same text. A request for the V1id-IV is passed on to the
    // Z1ed, which has no twin entry of its own and builds the list for both.
    const auto* info = findModel (deviceId);

    // Unknown ids get empty text, and so do models outside the two masks. The DU-50V, for example,
    // has set 16, and 16 & 15 is 0.
    if (info == nullptr || (info->set & (bass | guitar)) == 0)
        return {};

    // Two models share one built-in list (one resource). A patch's key covers its message, and the messages
    // of the two differ in the device id byte, so the list holds the keys of both models' patches.
    if (info->keyTwin != 0)
        return createDescriptionList (info->keyTwin);

    // The model asked for comes first, followed by those that name it as their twin, in table
    // order. For the Z1ed that gives Z1ed and V1id-IV; for the R1ad it is the R1ad alone.
    std::vector<const ModelInfo*> owners{ info };

    for (const auto& model : models)
        if (model.keyTwin == deviceId)
            owners.push_back (&model);

    juce::XmlElement list ("desc_list");
    juce::StringArray ownerNames;

    for (const auto* owner : owners)
    {
        ownerNames.add (owner->name);

        // For a pair each description is written twice, once for each model, under keys made from
        // that model's own message. The patches are packed here if nobody has asked for them yet.
        for (const auto& patch : getPatches (owner->deviceId))
        {
            // The key is made from exactly the bytes that getPatches hands out. A change to a
            // row's chain or values that alters the message therefore calls for a newly written
            // list, or the description is no longer found under the patch's key.
            auto bytes = std::make_shared<KivRawPresetData> (static_cast<const juce::uint8*> (patch.message.getData()),
                                                             (int)patch.message.getSize());
            // The new element belongs to the list, which deletes it; the pointer is only borrowed
            // to set the attributes.
            auto* entry = list.createNewChildElement ("desc");
            // Hexadecimal digits without a prefix and without leading zeros, so the text varies in
            // length. Whoever compares keys as text has to write them in the same form.
            entry->setAttribute ("uid", juce::String::toHexString (KivDescManager::makePatchKey (patch.name, bytes)));
            // The attribute is called "name" but carries the description. The patch's own name
            // appears in the entry only as part of the key.
            entry->setAttribute ("name", patch.description);
        }
    }

    // One entry a line, whatever its length, so that a change to one patch is a change to one line.
    auto format = juce::XmlElement::TextFormat().withoutHeader();
    // The writer breaks a line between attributes once it is longer than this. The value is far
    // above the length of any entry here, so uid and description stay together.
    format.lineWrapLength = 100000;
    // The framework's default line ending is CR LF. Setting it to a bare line feed matches the
    // line feeds written by hand in the header below, so the whole text has one kind of ending.
    format.newLineChars = "\n";

    // The declaration is written by hand, and the format leaves out its own, because the comment
    // has to stand between the declaration and the root element. An XML declaration is valid only
    // at the very start. The names are joined as in "Z1ed and V1id-IV".
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<!-- Descriptions of the factory patches of the " +
           ownerNames.joinIntoString (" and ") +
           ". Written by tools/factory_set from editor/devices/virtual_pedals/ClassicFactorySet.cpp: change the set "
           "there, not "
           "this file. -->\n\n" +
           list.toString (format);
}

} // namespace dori
