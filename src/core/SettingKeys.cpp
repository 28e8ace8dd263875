#include "core/SettingKeys.h"

namespace vt {

namespace {
// Only key declarations count here, once each at static initialisation; no handler is kept.
std::uint32_t& SlotCounter() {
    static std::uint32_t count = 0;
    return count;
}
}  // namespace

std::uint32_t NewSettingSlot() { return SlotCounter()++; }
std::uint32_t SettingSlotCount() { return SlotCounter(); }

}  // namespace vt
