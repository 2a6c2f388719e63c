#include "plugin/shell/FieldSettingCheck.h"

#include <atomic>

namespace {

// Set and cleared while the plug-in loads and unloads; read by sets on any thread.
std::atomic<FieldSettingCheck> installedCheck{nullptr};

}  // namespace

void setFieldSettingCheck(FieldSettingCheck check) { installedCheck.store(check); }

MStatus checkFieldSetting(const MPlug& plug, double value)
{
    const FieldSettingCheck check = installedCheck.load();
    return check != nullptr ? check(plug, value) : MStatus(MS::kSuccess);
}
