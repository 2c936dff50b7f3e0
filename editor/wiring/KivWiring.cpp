#include "editor/wiring/KivWiring.h"

#include "common/app/AppLookAndFeelHost.h"
#include "common/controls/ToolkitDialogs.h"
#include "common/update/LatestVersionChecker.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/device_popups/KivBasePopup.h"
#include "editor/devices/classic/DoriModelFactory.h"
#include "editor/devices/nfour_models/ZxNModelFactory.h"
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"
#include "editor/model/KivEffectFactory.h"
#include "editor/model/KivModelParts.h"
#include "editor/online/KivForumManager.h"
#include "editor/param_controls/KivParamEditorFactory.h"
#include "editor/patch_editor/DoriEffectTileMaker.h"
#include "editor/patch_editor/KivEditorManager.h"
#include "editor/patch_editor/ZxNEffectTileMaker.h"
#include "editor/shell/KivMainWindowFactory.h"

namespace dori
{

void KivWiring::install()
{
    cmn::AppLookAndFeelHost::install();
    cmn::ToolkitDialogs::install();
    cmn::LatestVersionChecker::install();
    KivModelParts::install();

    // The ranks lie beside the settings of the program; a process without its application object (a tool,
    // a fuzzer, a benchmark) keeps them for its run instead of making one, with its windows and crash handler.
    KivEffectFactory::setRankFileLocator (
        [] (const juce::String& deviceName)
        {
            auto* app = KivMain::getInstanceWithoutCreating();
            return app != nullptr ? app->getAppDataFile (deviceName, "rank", false, false) : juce::File();
        });
    KivParamEditorFactory::install();
    KivEditorManager::install();
    DoriEffectTileMaker::install();
    ZxNEffectTileMaker::install();
    KivBasePopup::install();
    DoriModelFactory::install();
    ZxNModelFactory::install();
    VirtualMidiPortLayer::install();
    KivForumManager::install();
    KivMainWindowFactory::install();
}

} // namespace dori
