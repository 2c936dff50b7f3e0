#include "editor/devices/classic/DoriModelFactory.h"

#include "editor/devices/classic/DoriD1AduZ.h"
#include "editor/devices/classic/DoriD1Uva.h"
#include "editor/devices/classic/DoriDu50v.h"
#include "editor/devices/classic/DoriR1ad.h"
#include "editor/devices/classic/DoriRa60z.h"
#include "editor/devices/classic/DoriRu70roz.h"
#include "editor/devices/classic/DoriV1idIV.h"
#include "editor/devices/classic/DoriZ1Are.h"
#include "editor/devices/classic/DoriZ1ed.h"
#include "editor/devices/core/KivHrdwDeviceManager.h"

namespace dori
{

void DoriModelFactory::install()
{
    KivHrdwDeviceManager::setClassicFamilyMaker (
        [] (KivDeviceManager* manager, int deviceId, int, const juce::String& name)
        { return createDevice (manager, deviceId, name); });
}

std::shared_ptr<KivDevice> DoriModelFactory::createDevice (KivDeviceManager* manager, int deviceId,
                                                           const juce::String& name)
{
    // Made through make_shared only: the document's weak self-reference needs a shared owner.
    switch (deviceId)
    {
        case DoriDu50v::sysExId:
            return std::make_shared<DoriDu50v> (manager, name);
        case DoriRa60z::sysExId:
            return std::make_shared<DoriRa60z> (manager, name);
        case DoriRu70roz::sysExId:
            return std::make_shared<DoriRu70roz> (manager, name);
        case DoriZ1ed::sysExId:
            return std::make_shared<DoriZ1ed> (manager, name);
        case DoriZ1Are::sysExId:
            return std::make_shared<DoriZ1Are> (manager, name);
        case DoriR1ad::sysExId:
            return std::make_shared<DoriR1ad> (manager, name);
        case DoriD1Uva::sysExId:
            return std::make_shared<DoriD1Uva> (manager, name);
        case DoriV1idIV::sysExId:
            return std::make_shared<DoriV1idIV> (manager, name);
        case DoriD1AduZ::sysExId:
            return std::make_shared<DoriD1AduZ> (manager, name);
        default:
            return nullptr;
    }
}

} // namespace dori
