/*
 * Turns an identity sub-type into the matching model object. install() hands the hardware device
 * manager a maker, and the manager's later calls go through it to createDevice(), whose switch
 * picks the class. install() must therefore run before the manager needs to make one of these
 * pedals.
 */
#include "editor/devices/nfour_models/ZxNModelFactory.h"

#include "editor/devices/core/KivHrdwDeviceManager.h"
#include "editor/devices/nfour_models/DoriR1Ov.h"
#include "editor/devices/nfour_models/DoriR1Uv.h"
#include "editor/devices/nfour_models/DoriV1a.h"
#include "editor/devices/nfour_models/DoriV3Az.h"
#include "editor/devices/nfour_models/DoriV3e.h"
#include "editor/devices/nfour_models/DoriV3i.h"
#include "editor/devices/nfour_models/DoriV5i.h"
#include "editor/devices/nfour_models/DoriZ1u.h"

namespace dori
{

void ZxNModelFactory::install()
{
    // The lambda captures nothing, so it has no state to outlive. The unnamed int is ignored:
    // subType alone decides the class.
    KivHrdwDeviceManager::setFourFamilyMaker ([] (KivDeviceManager* manager, int, int subType, const juce::String& name)
                                              { return createDevice (manager, subType, name); });
}

std::shared_ptr<KivDevice> ZxNModelFactory::createDevice (KivDeviceManager* manager, int subType,
                                                          const juce::String& name)
{
    // Made through make_shared only: the document's weak self-reference needs a shared owner.
    switch (subType)
    {
        // The labels are the classes' own constants, so two models given the same identity
        // sub-type fail to compile here.
        case DoriV5i::identitySubType:
            return std::make_shared<DoriV5i> (manager, name);
        case DoriV3e::identitySubType:
            return std::make_shared<DoriV3e> (manager, name);
        case DoriV3Az::identitySubType:
            return std::make_shared<DoriV3Az> (manager, name);
        case DoriV3i::identitySubType:
            return std::make_shared<DoriV3i> (manager, name);
        // An unopened FOUR object also holds 12, so a sub-type copied from one gives a Z1u here,
        // whatever its class.
        case DoriZ1u::identitySubType:
            return std::make_shared<DoriZ1u> (manager, name);
        case DoriR1Uv::identitySubType:
            return std::make_shared<DoriR1Uv> (manager, name);
        case DoriV1a::identitySubType:
            return std::make_shared<DoriV1a> (manager, name);
        case DoriR1Ov::identitySubType:
            return std::make_shared<DoriR1Ov> (manager, name);
        default:
            return nullptr;
    }
}

} // namespace dori
