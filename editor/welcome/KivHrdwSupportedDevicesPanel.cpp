/*
 * Shows a fixed table of pedal models as a list and opens a model's web page when its row is
 * selected. The constructor turns each table entry into a DeviceRow, and the panel then serves as
 * the list box's own model, answering its calls for row count, painting, selection and cursor from
 * those rows. Pictures are fetched only when a row is painted. The title and the separator are
 * painted by the panel itself, and the list box is placed below them using the same title scale
 * and separator width.
 */
#include "editor/welcome/KivHrdwSupportedDevicesPanel.h"

#include "common/app/AppBase.h"
#include "common/app/BinResManager.h"
#include "common/base/UrlOpener.h"
#include "editor/devices/core/KivModelDescriptor.h"

namespace dori
{

namespace
{
// One table entry. The record is held by reference, so the descriptor is not copied, and its
// firmware list is read only when the constructor builds the row text.
struct SupportedModel
{
    const char* productName;
    int imageId;
    const KivModelDescriptor& record;
    // The last part of the page's path; the constructor adds the rest of the address.
    const char* page;
};

// The pairs that the maker sells under one name share one page.
const SupportedModel supportedModels[] = {
    { "Vora R1Uv Multi-Effects Pedal", 79, KivModelDescriptor::r1Uv, "r1uv-z1u" },
    { "Vora Z1u Multi-Effects Pedal", 77, KivModelDescriptor::z1u, "r1uv-z1u" },
    { "Vora R1Ov Bass Multi-Effects Pedal", 74, KivModelDescriptor::r1Ov, "r1ov-v1a" },
    { "Vora V1a Bass Multi-Effects Pedal", 72, KivModelDescriptor::v1a, "r1ov-v1a" },
    { "Vora V5i Multi Effects Processor", 83, KivModelDescriptor::v5i, "v5i" },
    { "Vora V3Az Multi Effects Processor", 82, KivModelDescriptor::v3Az, "v3az" },
    { "Vora V3e Multi Effects Processor", 81, KivModelDescriptor::v3e, "v3e" },
    { "Vora V3i Multi Effects Processor", 76, KivModelDescriptor::v3i, "v3i" },
    { "Vora Z1Are Guitar Effects Pedal with Expression Pedal", 80, KivModelDescriptor::z1Are, "z1are" },
    { "Vora Z1ed Guitar Effects Pedal", 78, KivModelDescriptor::z1ed, "z1ed" },
    { "Vora D1Uva Bass Effects Pedal with Expression Pedal", 75, KivModelDescriptor::d1Uva, "d1uva" },
    { "Vora R1ad Bass Effects Pedal", 73, KivModelDescriptor::r1ad, "r1ad" },
    { "Vora DU-50V ZivuvOzoru Guitar Pedal", 84, KivModelDescriptor::du50v, "du-50v" },
    { "Vora RA-60Z ZivuvOzoru Bass Pedal", 85, KivModelDescriptor::ra60z, "ra-60z" },
    { "Vora RU-70ROZ ZivuvOzoru Chorus/Delay/Reverb Pedal", 86, KivModelDescriptor::ru70roz, "ru-70roz" },
};

constexpr int markWidth = 8;
// Also sets the row's vertical margin: a row of 80 leaves (80 - 60) / 2 = 10 above and below.
constexpr int markHeight = 60;
constexpr int pictureBoxWidth = 120;
constexpr int pictureBoxHeight = 60;
} // namespace

KivHrdwSupportedDevicesPanel::DevListBox::DevListBox (KivHrdwSupportedDevicesPanel& owner)
    : juce::ListBox ({}, &owner)
{
    // Needed here as well as in colourChanged(), because a call made from the base class's
    // constructor cannot reach that override.
    setOpaque (false);
}

void KivHrdwSupportedDevicesPanel::DevListBox::colourChanged()
{
    // The framework's list box would take its opacity from its background colour; this one is always clear.
    getViewport()->setOpaque (isOpaque());
    repaint();
}

KivHrdwSupportedDevicesPanel::KivHrdwSupportedDevicesPanel()
    : KivHrdwWelcomePanelBase ("Supported devices")
    , titleIcon (cmn::BinResManager::getSvgDrawable (16, 1.0f))
    , listBox (*this)
{
    // Rows are added in table order, and the row numbers the list box passes back index this array
    // directly.
    for (const auto& model : supportedModels)
    {
        // The array owns the row. Making it only stores the image id; nothing is decoded yet.
        auto* row = devices.add (new DeviceRow (model.imageId));
        row->text = makeRowText (model.productName, model.record);
        row->url = juce::URL ("https://vora.example/products/" + juce::String (model.page) + "/");
    }

    listBox.setRowHeight (rowHeight);
    addAndMakeVisible (listBox);
    // Has the list box ask for the row count again now that the rows exist.
    listBox.updateContent();
}

KivHrdwSupportedDevicesPanel::~KivHrdwSupportedDevicesPanel() = default;

juce::String KivHrdwSupportedDevicesPanel::makeRowText (const juce::String& productName,
                                                        const KivModelDescriptor& model)
{
    // The line break makes two lines, matching the limit of two that paintListBoxItem() gives the
    // text.
    return productName + "\n" + "Firmware, ver.: " + model.supportedFirmware.joinIntoString (", ");
}

void KivHrdwSupportedDevicesPanel::paint (juce::Graphics& g)
{
    KivHrdwWelcomePanelBase::paint (g);

    if (getWidth() >= 1)
    {
        g.setColour (cmn::AppBase::getLookAndFeel().outlineColour);
        g.fillRect (0, 0, 1, getHeight());
    }

    paintTitle (g, titleIcon.get(), titleScale, 1);
}

void KivHrdwSupportedDevicesPanel::resized()
{
    // Must use the same scale and separator width as paintTitle(), or the list would overlap the
    // title or leave a gap.
    listBox.setBounds (getChildArea (titleScale, 1));
}

int KivHrdwSupportedDevicesPanel::getNumRows()
{
    return devices.size();
}

void KivHrdwSupportedDevicesPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto& laf = cmn::AppBase::getLookAndFeel();

    if (selected)
    {
        g.setColour (laf.accentColour.withAlpha (0.75f));
        g.fillRect (0, juce::roundToInt ((float)(height - markHeight)) / 2, markWidth, markHeight);
    }

    // The list box may ask for a row past the end, so the index is checked before the array is
    // used.
    if (row < 0 || row >= devices.size())
        return;

    const auto& device = *devices[row];
    const auto spacing = getSpacing();
    const auto margin = juce::roundToInt ((height - markHeight) * 0.5);

    juce::Rectangle<int> band (0, 0, width, height);
    band.removeFromTop (juce::jmin (margin, band.getHeight()));
    band.removeFromBottom (juce::jmin (margin, band.getHeight()));
    band.removeFromLeft (juce::jmin (spacing, band.getWidth()));
    band.removeFromRight (juce::jmin (spacing, band.getWidth()));

    if (const auto& picture = device.image.get(); picture.isValid())
    {
        // Fits the picture into 120 by 60 without enlarging it. A 300 by 100 picture first becomes
        // 180 by 60, which is too wide, so it ends as 120 by 40. A 100 by 100 one becomes 60 by 60
        // and is centred with an offset of 30.
        auto pictureHeight = juce::jmin (picture.getHeight(), pictureBoxHeight);
        auto pictureWidth = picture.getWidth() * pictureHeight / picture.getHeight();
        auto offset = 0;

        if (pictureWidth > pictureBoxWidth)
        {
            pictureWidth = pictureBoxWidth;
            pictureHeight = picture.getHeight() * pictureBoxWidth / picture.getWidth();
        }
        else
        {
            offset = (pictureBoxWidth - pictureWidth) / 2;
        }

        g.drawImage (picture, band.getX() + offset, band.getY(), pictureWidth, pictureHeight, 0, 0, picture.getWidth(),
                     picture.getHeight());
        // Takes off the whole box whatever the picture's width, so the texts line up. Without a
        // valid picture the text starts at the left spacing instead.
        band.removeFromLeft (juce::jmin (band.getWidth(), spacing + pictureBoxWidth));
    }

    g.setFont (laf.defaultFont);
    g.setColour (getTextColour());
    g.drawFittedText (device.text, band, juce::Justification::centredLeft, 2);
}

void KivHrdwSupportedDevicesPanel::selectedRowsChanged (int lastRowSelected)
{
    // Clearing the selection reports -1, which must not reach the array.
    if (lastRowSelected < 0 || lastRowSelected >= devices.size())
        return;

    // The row stays selected, so choosing it again opens nothing; the opener says nothing when no browser starts.
    const auto& url = devices[lastRowSelected]->url;

    if (url.toString (false).isNotEmpty())
        cmn::UrlOpener::open (url);
}

juce::MouseCursor KivHrdwSupportedDevicesPanel::getMouseCursorForRow (int)
{
    return juce::MouseCursor::PointingHandCursor;
}

} // namespace dori
