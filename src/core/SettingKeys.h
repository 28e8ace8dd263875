#pragma once
// Typed setting keys. A key names one setting once: its header (for the command language and setups),
// the kind of handler it is registered as, its start value, and a small slot number given when the key
// is declared. The tree keeps the handler registered with a key at that slot, so code reads and writes
// a setting without parsing or hashing its header, and a misspelt key does not compile.
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

class TEditHandler;
class TDoubleEditHandler;
class TIntEditHandler;
class TRadioSwHandler;
class TSourceSwHandler;
class TSignalSourceSwHandler;
class TCheckSwHandler;
class TOnOffHandler;
class THandler;

// The next free slot; keys are declared during static initialisation, before any tree exists.
std::uint32_t NewSettingSlot();
// How many slots keys have taken so far.
std::uint32_t SettingSlotCount();

class TSettingKeyId {
public:
    explicit TSettingKeyId(std::string path) : Path(std::move(path)), Slot(NewSettingSlot()) {}
    TSettingKeyId(const TSettingKeyId&) = delete;
    TSettingKeyId& operator=(const TSettingKeyId&) = delete;

    const std::string Path;
    const std::uint32_t Slot;
};

// H is the class the setting's handler is registered as (a derived class may be registered with it);
// V the value its readers get; Start the value it is registered with and reads as while absent.
template <class H, class V>
class TSettingKey : public TSettingKeyId {
public:
    using Handler = H;
    using Value = V;
    explicit TSettingKey(std::string path, V start = V{}) : TSettingKeyId(std::move(path)), Start(start) {}
    const V Start;
};

using TRealKey = TSettingKey<TDoubleEditHandler, double>;
using TIntKey = TSettingKey<TIntEditHandler, int>;
using TChoiceKey = TSettingKey<TRadioSwHandler, int>;
using TSourceKey = TSettingKey<TSignalSourceSwHandler, int>;
using TMaskKey = TSettingKey<TCheckSwHandler, std::uint32_t>;
using TOnOffKey = TSettingKey<TOnOffHandler, bool>;
// A setting read only as a handler (a command, a complex object).
template <class H>
using THandlerKey = TSettingKey<H, bool>;

// "Ch1:" + "Scale", for the keys of a family.
inline std::string KeyPath(std::string_view prefix, std::string_view name) {
    std::string s(prefix);
    s += name;
    return s;
}

}  // namespace vt
