#pragma once

#include "editor/model/Vector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace dori
{

class KivDevice;
class KivEffectInfo;

/** The offer of the pedal catalogue's new and updated effect modules: the two lists, then "Update" starts
    the batch install, whose end leaves the dialog's modal state with result 1; "Later" closes it with 0.
*/
class KivUpdateEffectsComp : public juce::Component
{
public:
    /** Opens the dialog for the device, asynchronously; nothing for a device without updates. */
    static void show (KivDevice* device);

    /** The dialog's title for the device. */
    static juce::String makeTitle (const KivDevice& device);

    KivUpdateEffectsComp (KivDevice& device);
    ~KivUpdateEffectsComp() override;

    /** The lists as shown: one effect name a line under "New effects:" and "Updated effects:". */
    const juce::String& getListText() const { return listText; }

    /** The effects the batch installs: the new ones, then the updated ones. */
    const Vector<std::shared_ptr<KivEffectInfo>>& getEffectsToInstall() const { return toInstall; }

    /** Starts the batch for the dialog around this component. */
    void startUpdate();

    void resized() override;

    static constexpr int updateDoneResult = 1;

private:
    juce::WeakReference<KivDevice> device;
    Vector<std::shared_ptr<KivEffectInfo>> toInstall;
    juce::String listText;
    juce::TextEditor listView;
    juce::TextButton updateButton{ "Update" };
    juce::TextButton laterButton{ "Later" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivUpdateEffectsComp)
};

} // namespace dori
