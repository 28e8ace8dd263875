#pragma once
// Reading and writing settings, for settings whose feature may not be registered: an absent setting
// reads as its key's start value (or the value the caller gives) and takes no writes. By key is the
// program's way; by header is left for headers built from outside input.
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "core/CommandTree.h"

namespace vt {

// The handler at path when it is of class T, else none (also without a tree).
template <class T>
T* FindSetting(TCommandTree* tree, std::string_view path) {
    return tree ? dynamic_cast<T*>(tree->Resolve(path)) : nullptr;
}

// A numeric setting's value.
inline double ReadRealSetting(TCommandTree* tree, std::string_view path, double absent) {
    const auto* h = FindSetting<TEditHandler>(tree, path);
    return h ? h->GetValueAsDouble() : absent;
}

// The index of a choice or of a source choice.
inline int ReadChoiceSetting(TCommandTree* tree, std::string_view path, int absent) {
    if (const auto* h = FindSetting<TRadioSwHandler>(tree, path)) return h->GetItemIndex();
    if (const auto* h = FindSetting<TSourceSwHandler>(tree, path)) return h->GetSourceIndex();
    return absent;
}

inline std::uint32_t ReadMaskSetting(TCommandTree* tree, std::string_view path, std::uint32_t absent) {
    const auto* h = FindSetting<TCheckSwHandler>(tree, path);
    return h ? h->GetMask() : absent;
}

// Sets a numeric setting as the program; nothing when it is absent.
inline void WriteRealSetting(TCommandTree* tree, std::string_view path, double value) {
    if (auto* h = FindSetting<TEditHandler>(tree, path)) h->SetValue(value);
}

inline void WriteChoiceSetting(TCommandTree* tree, std::string_view path, int index) {
    if (auto* h = FindSetting<TRadioSwHandler>(tree, path)) h->SetItemIndex(index);
}

inline bool ReadOnOffSetting(TCommandTree* tree, std::string_view path, bool absent) {
    const auto* h = FindSetting<TOnOffHandler>(tree, path);
    return h ? h->GetOn() : absent;
}

// --- by key ---------------------------------------------------------------------------------------

// The handler registered with the key; a handler registered at the key's header without the key is
// taken when it is of the key's class.
template <class H, class V>
H* FindSetting(TCommandTree* tree, const TSettingKey<H, V>& key) {
    if (!tree) return nullptr;
    if (THandler* h = tree->KeyedHandler(key)) return static_cast<H*>(h);
    return dynamic_cast<H*>(tree->UnkeyedHandler(key));
}

// Whether the setting is registered, with its key or at its header.
inline bool HasSetting(TCommandTree* tree, const TSettingKeyId& key) {
    return tree && (tree->KeyedHandler(key) || tree->UnkeyedHandler(key));
}

// The same as a class T the handler may be of (a base of the key's class, or a derived one).
template <class T, class H, class V>
T* FindSettingAs(TCommandTree* tree, const TSettingKey<H, V>& key) {
    if (!tree) return nullptr;
    if (THandler* h = tree->KeyedHandler(key)) {
        if constexpr (std::is_base_of_v<T, H>)
            return static_cast<H*>(h);
        else
            return dynamic_cast<T*>(h);
    }
    return dynamic_cast<T*>(tree->UnkeyedHandler(key));
}

inline double ReadSetting(TCommandTree* tree, const TRealKey& key, double absent) {
    if (!tree) return absent;
    if (THandler* h = tree->KeyedHandler(key)) return static_cast<const TDoubleEditHandler*>(h)->GetValue();
    const auto* h = dynamic_cast<const TEditHandler*>(tree->UnkeyedHandler(key));
    return h ? h->GetValueAsDouble() : absent;
}

// An integer setting as the number it holds.
inline double ReadSetting(TCommandTree* tree, const TIntKey& key, double absent) {
    if (!tree) return absent;
    if (THandler* h = tree->KeyedHandler(key)) return static_cast<const TIntEditHandler*>(h)->GetValue();
    const auto* h = dynamic_cast<const TEditHandler*>(tree->UnkeyedHandler(key));
    return h ? h->GetValueAsDouble() : absent;
}

namespace detail {
inline int ChoiceIndex(const THandler* h, int absent) {
    if (const auto* r = dynamic_cast<const TRadioSwHandler*>(h)) return r->GetItemIndex();
    if (const auto* s = dynamic_cast<const TSourceSwHandler*>(h)) return s->GetSourceIndex();
    return absent;
}
}  // namespace detail

inline int ReadSetting(TCommandTree* tree, const TChoiceKey& key, int absent) {
    if (!tree) return absent;
    if (THandler* h = tree->KeyedHandler(key)) return static_cast<const TRadioSwHandler*>(h)->GetItemIndex();
    return detail::ChoiceIndex(tree->UnkeyedHandler(key), absent);
}

inline int ReadSetting(TCommandTree* tree, const TSourceKey& key, int absent) {
    if (!tree) return absent;
    if (THandler* h = tree->KeyedHandler(key))
        return static_cast<const TSignalSourceSwHandler*>(h)->GetSourceIndex();
    return detail::ChoiceIndex(tree->UnkeyedHandler(key), absent);
}

inline std::uint32_t ReadSetting(TCommandTree* tree, const TMaskKey& key, std::uint32_t absent) {
    const auto* h = FindSetting(tree, key);
    return h ? h->GetMask() : absent;
}

inline bool ReadSetting(TCommandTree* tree, const TOnOffKey& key, bool absent) {
    const auto* h = FindSetting(tree, key);
    return h ? h->GetOn() : absent;
}

// Read as its start value while absent.
inline double ReadSetting(TCommandTree* tree, const TRealKey& key) { return ReadSetting(tree, key, key.Start); }
inline double ReadSetting(TCommandTree* tree, const TIntKey& key) { return ReadSetting(tree, key, key.Start); }
inline int ReadSetting(TCommandTree* tree, const TChoiceKey& key) { return ReadSetting(tree, key, key.Start); }
inline int ReadSetting(TCommandTree* tree, const TSourceKey& key) { return ReadSetting(tree, key, key.Start); }
inline std::uint32_t ReadSetting(TCommandTree* tree, const TMaskKey& key) { return ReadSetting(tree, key, key.Start); }
inline bool ReadSetting(TCommandTree* tree, const TOnOffKey& key) { return ReadSetting(tree, key, key.Start); }

// Sets a setting as the program; nothing when it is absent.
inline void WriteSetting(TCommandTree* tree, const TRealKey& key, double value) {
    if (auto* h = FindSettingAs<TEditHandler>(tree, key)) h->SetValue(value);
}
inline void WriteSetting(TCommandTree* tree, const TIntKey& key, double value) {
    if (auto* h = FindSettingAs<TEditHandler>(tree, key)) h->SetValue(value);
}
inline void WriteSetting(TCommandTree* tree, const TChoiceKey& key, int index) {
    if (auto* h = FindSetting(tree, key)) h->SetItemIndex(index);
}
inline void WriteSetting(TCommandTree* tree, const TOnOffKey& key, bool on) {
    if (auto* h = FindSetting(tree, key)) h->SetOn(on);
}
// Chooses an item by its name, so that the code that sets up a run reads as the settings it makes; an
// unknown name changes nothing.
inline void WriteSettingItem(TCommandTree* tree, const TChoiceKey& key, std::string_view item) {
    auto* h = FindSetting(tree, key);
    if (!h) return;
    if (const int index = h->FindItem(item); index >= 0) h->SetItemIndex(index);
}

}  // namespace vt
