/*
 * Takes a snapshot of the pedal's current cell for a forum post: the patch as file bytes and as
 * raw data, the pedal's identifiers, the settings as marked-up text and a picture of the effect
 * chain. fillFromDevice drives it: it first exports the patch through a temporary file, then reads
 * the rest under the device's lock, calling the text and picture builders on the way. Assignment
 * gives the copy raw patch bytes of its own.
 */
#include "editor/online/KivUploadPatchData.h"
#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/ui/BaseLookAndFeel.h"
#include "editor/app/KivDrawUtils.h"
#include "editor/document/KivDevice.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivEffectInfo.h"
#include "editor/model/KivEffectInfoSet.h"
#include "editor/model/KivFileManager.h"
#include "editor/model/KivGroupInfo.h"
#include "editor/model/KivParamInfo.h"
#include "editor/model/KivRawPresetData.h"

namespace dori
{

namespace
{
constexpr const char* lineEnd = "\r\n";

// The picture's frame: one block per effect between the chain's start and end marks.
constexpr int blockWidth = 149;
constexpr int firstBlockX = 96;
// The fixed width around the blocks: 96 pixels before the first one and 98 after the last one for
// the end mark.
constexpr int frameWidth = 194;
constexpr int pictureHeight = 128;
constexpr float offOpacity = 0.15f;
constexpr int chainStartDrawable = 101;
constexpr int chainEndDrawable = 103;

// A null source gives a null copy, so a cell without raw data is passed on as such.
std::shared_ptr<KivRawPresetData> copyOf (const std::shared_ptr<KivRawPresetData>& source)
{
    return source != nullptr ? KivRawPresetData::clone (*source) : nullptr;
}

void drawChainMark (juce::Graphics& g, int resourceId, const juce::Rectangle<float>& area)
{
    const std::unique_ptr<juce::Drawable> mark (
        cmn::BinResManager::getRecolouredDrawable (resourceId, juce::Colour (164, 164, 164)));

    if (mark != nullptr)
        KivDrawUtils::drawDrawableFitted (g, *mark, area, false, 1.0f);
}
} // namespace

KivUploadPatchData& KivUploadPatchData::operator= (const KivUploadPatchData& other)
{
    if (this == &other)
        return *this;

    // Copied by hand, field by field: a field added to the record must be added here too, or
    // assigned records keep their old value.
    cell = other.cell;
    deviceIdText = other.deviceIdText;
    deviceSubTypeText = other.deviceSubTypeText;
    shareId = other.shareId;
    firmware = other.firmware;
    title = other.title;
    comments = other.comments;
    optimizedFor = other.optimizedFor;
    patchFileName = other.patchFileName;
    cellNumberText = other.cellNumberText;
    cellName = other.cellName;
    displayName = other.displayName;
    description = other.description;
    effectCount = other.effectCount;
    settings = other.settings;
    volume = other.volume;
    dsp = other.dsp;
    // Copies of a juce::Image refer to the same pixels: drawing into one record's picture would
    // show in the other's.
    chainImage = other.chainImage;

    // A record may travel to a worker thread while the source stays with the form: it must never share
    // the patch bytes, which codecs rewrite in place.
    rawData = copyOf (other.rawData);
    patchFileData = other.patchFileData;
    return *this;
}

// Returns an error text, or an empty string on success. After an error the record may be half
// changed, for instance a new cell beside the texts of an earlier fill, so it must not be used.
juce::String KivUploadPatchData::fillFromDevice (KivDevice* device)
{
    if (device == nullptr)
        return "Unable to read the device data";

    cell = device->getCurrentCell();

    // Without a file manager the default juce::File does not exist on disk, so that case ends in
    // the same error as a failed export.
    auto* files = device->getFileManager();
    const auto file = files != nullptr ? files->exportCurrentPatchToTempFile() : juce::File();

    if (! file.existsAsFile())
        return "Unable to create temp patch file";

    // loadFileAsData appends: a record filled before must not keep the bytes of its earlier patch.
    patchFileData.reset();
    file.loadFileAsData (patchFileData);
    patchFileName = file.getFileName();
    // Deleted before the bytes are checked, so the temporary file goes away on the error path
    // below as well.
    file.deleteFile();

    if (patchFileData.isEmpty())
        return "Unable to read patch data";

    // Texts, picture and raw bytes describe one and the same state of the cell.
    const juce::ScopedLock sl (device->getLock());

    deviceIdText = juce::String::toHexString ((int)device->getDeviceId());
    deviceSubTypeText = juce::String::toHexString ((int)device->getDeviceSubType());
    shareId = juce::String (device->getModelIndex());
    firmware = device->getFirmwareVersion();

    KivEffectInfoSet effects;
    device->getCellEffects (cell, effects, nullptr);
    // Counts every entry of the set, including null and empty ones that the settings text and the
    // picture leave out.
    effectCount = (int)effects.effects.size();
    settings = createSettingsText (effects);
    // An empty text, not "0", marks a pedal that has no patch volume or no DSP load.
    volume = device->hasPatchVolume() ? juce::String (effects.volume) : juce::String();
    dsp = device->hasDspLoad() ? juce::String (juce::roundToInt (device->getCellDspLoad (cell))) : juce::String();

    chainImage = createChainImage (device, cell);
    rawData = copyOf (device->getCellRawData (cell));

    cellNumberText = device->getCellNumberText (cell).trim();
    cellName = device->getCellName (cell).trim();
    description = device->getCellDescription (cell).trim();

    displayName = cellName;

    // cellName keeps the pedal's own text; only the displayed name gets the substitute, for a
    // blank cell or one called "empty" in any letter case.
    if (displayName.isEmpty() || displayName.equalsIgnoreCase ("empty"))
        displayName = "The " + device->getDeviceName() + " patch";

    return {};
}

// Writes one indented section per non-empty effect, with each parameter indented once more inside
// it. An effect without a group gets an empty category.
juce::String KivUploadPatchData::createSettingsText (const KivEffectInfoSet& effects)
{
    juce::String text;

    for (const auto& effect : effects.effects)
    {
        if (effect == nullptr || effect->isEmpty())
            continue;

        const auto* group = effect->getGroup();
        const auto category = group != nullptr ? group->name : juce::String();
        const auto active = effect->getOnState() == 1 ? "yes" : "no";

        text << "[INDENT]" << lineEnd;
        text << "Effect: \"[B]" << effect->getName() << "[/B]\" ([i]" << category << "[/i]), active - [B]\"" << active
             << "\"[/B]" << lineEnd;

        for (const auto& param : effect->getParams())
            if (param != nullptr)
                text << "[INDENT]\"" << param->getName() << "\"\t= [B]" << KivParamInfo::getValueText (param)
                     << "[/B][/INDENT]" << lineEnd;

        text << "[/INDENT] " << lineEnd;
    }

    text << " " << lineEnd;

    // The forum turns ":D" into a smiley, which would eat a value such as "Mode:D".
    return text.replace (":D", ": D");
}

// Returns an invalid image for a cell out of range, a missing factory or a chain with nothing to
// show. It reads the effects itself, so the picture matches the settings text only because
// fillFromDevice holds the device's lock across both.
juce::Image KivUploadPatchData::createChainImage (KivDevice* device, int cell)
{
    if (device == nullptr || ! juce::isPositiveAndBelow (cell, device->getCellCount()))
        return {};

    const auto& factory = device->getEffectFactory();

    if (factory == nullptr)
        return {};

    KivEffectInfoSet effects;
    device->getCellEffects (cell, effects, nullptr);

    std::vector<std::shared_ptr<KivEffectInfo>> shown;

    for (const auto& effect : effects.effects)
        if (effect != nullptr && ! effect->isEmpty())
            shown.push_back (effect);

    if (shown.empty())
        return {};

    // Three effects give 149 * 3 + 194 = 641 pixels; x ends at 543, so the end mark covers 576 to
    // 629 and leaves 12 pixels at the right.
    const auto width = blockWidth * (int)shown.size() + frameWidth;
    // Cleared to transparent, so the corners outside the rounded frame stay see-through.
    juce::Image image (juce::Image::ARGB, width, pictureHeight, true);
    juce::Graphics g (image);

    const juce::Rectangle<float> frame (0.0f, 0.0f, (float)width, (float)pictureHeight);
    g.setColour (juce::Colour (252, 252, 252));
    g.fillRoundedRectangle (frame, 8.0f);
    g.setColour (juce::Colour (212, 212, 212));
    g.drawRoundedRectangle (frame, 8.0f, 1.0f);

    drawChainMark (g, chainStartDrawable, { 8.0f, 8.0f, 80.0f, 87.0f });

    const auto nameFont = cmn::AppBase::getLookAndFeel().getBoldFont().withHeight (21.0f);
    auto x = firstBlockX;

    for (const auto& effect : shown)
    {
        // Only a switched-off effect is faint: an on state other than 1 still sounds.
        const auto opacity = effect->getOnState() != 0 ? 1.0f : offOpacity;

        g.setOpacity (opacity);
        KivDrawUtils::drawImageFitted (g, factory->getEffectImage (effect->getId()),
                                       { (float)(x + 23), 2.0f, 124.0f, 99.0f });

        g.setFont (nameFont);
        // setColour replaces the opacity set for the image, so the name needs the alpha again.
        g.setColour (juce::Colours::black.withAlpha (opacity));
        g.drawText (effect->getName(), juce::Rectangle<int> (x + 21, 103, 128, 25), juce::Justification::centred, true);

        x += blockWidth;
    }

    drawChainMark (g, chainEndDrawable, { (float)(x + 33), 12.0f, 53.0f, 79.0f });
    return image;
}

} // namespace dori
