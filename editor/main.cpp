#include "common/app/Application.h"
#include "editor/app/KivAppAdapter.h"
#include "editor/app/KivMain.h"
#include "editor/devices/nfour/ZxNModelFactory.h"
#include "editor/online/KivForumManager.h"
#include "editor/patch_editor/DoriEffectTileMaker.h"
#include "editor/patch_editor/KivParamEditorFactory.h"
#include "editor/shell/KivMainWindowFactory.h"

int main (int argc, char* argv[])
{
    dori::KivParamEditorFactory::install();
    dori::DoriEffectTileMaker::install();
    dori::KivForumManager::install();
    dori::ZxNModelFactory::install();
    dori::KivAppAdapter::setMainWindowBuilder (std::make_unique<dori::KivMainWindowFactory>());
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    {
        return new cmn::Application (
            { []() -> cmn::AppBase* { return dori::KivMain::getInstance(); }, &dori::KivMain::deleteInstance });
    };
    return juce::JUCEApplicationBase::main (argc, (const char**)argv);
}
