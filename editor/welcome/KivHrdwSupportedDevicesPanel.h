#pragma once

#include "editor/welcome/KivHrdwWelcomePanelBase.h"
#include "editor/welcome/KivWelcomePicture.h"

namespace dori
{

class KivModelDescriptor;

/** "Supported devices": one row per pedal model with its picture, name and the firmware versions the program
    accepts; choosing a row opens the model's page on the pedal maker's web site.
*/
class KivHrdwSupportedDevicesPanel
    : public KivHrdwWelcomePanelBase
    , public juce::ListBoxModel
{
public:
    struct DeviceRow
    {
        explicit DeviceRow (int imageId)
            : image (imageId)
        {
        }

        KivWelcomePicture image;
        juce::String text;
        juce::URL url;
    };

    /** The list box: the panel's background shows through it. */
    class DevListBox : public juce::ListBox
    {
    public:
        explicit DevListBox (KivHrdwSupportedDevicesPanel& owner);
        void paint (juce::Graphics&) override {}
        void colourChanged() override;
    };

    static constexpr int rowHeight = 80;

    KivHrdwSupportedDevicesPanel();
    ~KivHrdwSupportedDevicesPanel() override;

    /** The row text of a model: its product name, then its firmware versions from its record. */
    static juce::String makeRowText (const juce::String& productName, const KivModelDescriptor& model);

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::MouseCursor getMouseCursorForRow (int row) override;

    const DeviceRow* getRow (int index) const { return devices[index]; }
    DevListBox& getListBox() { return listBox; }

private:
    float titleScale = 1.25f;
    std::unique_ptr<juce::Drawable> titleIcon;
    juce::OwnedArray<DeviceRow> devices;
    DevListBox listBox;

    JUCE_DECLARE_NON_COPYABLE (KivHrdwSupportedDevicesPanel)
};

} // namespace dori
