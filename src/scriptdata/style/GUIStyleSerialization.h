#pragma once
// The serialized form of the immediate-mode GUI's style record as script fields hold it:
// "GUIStyle" with the name, eight "GUIStyleState" nodes (background texture and text
// colour), four "RectOffset" nodes, the font and the layout values. The same routine serves
// every back end: the type tree, the stream reader and writer, the converting reader (where
// the states, offsets, font and content offset are found by name whatever their stored type
// name) and the reference remapper (the eight backgrounds, then the font). The JSON back ends
// move the texture and font as bare instance IDs.
#include <type_traits>

#include "imgui/GUIStyle.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "scriptdata/json/JSONForms.h"
#include "serialize/transfer/SerializedValueTypes.h"

struct GUIStyleTextureReference;
struct GUIStyleFontReference;
template<>
inline const char* ObjectReferenceField<GUIStyleTextureReference>::GetTypeString() { return "PPtr<Texture2D>"; }
template<>
inline const char* ObjectReferenceField<GUIStyleFontReference>::GetTypeString() { return "PPtr<Font>"; }

// In JSON a style's texture and font are the instance ID itself, as the one member "instanceID".
template<class Kind>
    requires std::is_same_v<Kind, GUIStyleTextureReference> || std::is_same_v<Kind, GUIStyleFontReference>
struct JSONForm<ObjectReferenceField<Kind>>
{
    static constexpr bool kDefined = true;
    static const char* GetTypeString() { return ObjectReferenceField<Kind>::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(ObjectReferenceField<Kind>& reference, TransferFunction& transfer)
    {
        transfer.Transfer(reference.m_InstanceID, "instanceID");
    }
};

// A value looked up by name alone by the converting reader; the other back ends transfer it
// as usual.
template<class TransferFunction, class T>
void TransferUnderAnyTypeName(TransferFunction& transfer, T& value, const char* name)
{
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.BeginTransfer(name, SerializeTraits<T>::GetTypeString(), nullptr, true) == 0)
            return;
        SerializeTraits<T>::Transfer(value, transfer);
        transfer.EndTransfer();
    }
    else
    {
        transfer.Transfer(value, name);
    }
}

// An instance ID held by the style, moved as an object reference of the given kind.
template<class Kind, class TransferFunction>
void TransferStyleReference(TransferFunction& transfer, int32_t& instanceID, const char* name)
{
    ObjectReferenceField<Kind> reference;
    reference.m_InstanceID = instanceID;
    transfer.Transfer(reference, name);
    instanceID = reference.m_InstanceID;
}

template<>
struct SerializeTraits<GUIStyleState> : SerializeTraitsRecord<GUIStyleState>
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString() { return "GUIStyleState"; }
    template<class TransferFunction>
    static void Transfer(GUIStyleState& state, TransferFunction& transfer)
    {
        TransferStyleReference<GUIStyleTextureReference>(transfer, state.background, "m_Background");
        TransferUnderAnyTypeName(transfer, state.textColor, "m_TextColor");
    }
};

template<>
struct SerializeTraits<GUIStyle> : SerializeTraitsRecord<GUIStyle>
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString() { return "GUIStyle"; }
    template<class TransferFunction>
    static void Transfer(GUIStyle& style, TransferFunction& transfer)
    {
        static const char* const kStateNames[GUIStyle::kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                                       "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        transfer.Transfer(style.name, "m_Name");
        transfer.Align();
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
            TransferUnderAnyTypeName(transfer, style.states[i], kStateNames[i]);
        TransferUnderAnyTypeName(transfer, style.border, "m_Border");
        TransferUnderAnyTypeName(transfer, style.margin, "m_Margin");
        TransferUnderAnyTypeName(transfer, style.padding, "m_Padding");
        TransferUnderAnyTypeName(transfer, style.overflow, "m_Overflow");
        TransferStyleReference<GUIStyleFontReference>(transfer, style.font, "m_Font");
        transfer.Transfer(style.fontSize, "m_FontSize");
        transfer.Transfer(style.fontStyle, "m_FontStyle");
        transfer.Transfer(style.alignment, "m_Alignment");
        transfer.Transfer(style.wordWrap, "m_WordWrap");
        transfer.Transfer(style.richText, "m_RichText");
        transfer.Align();
        transfer.Transfer(style.textClipping, "m_TextClipping");
        transfer.Transfer(style.imagePosition, "m_ImagePosition");
        TransferUnderAnyTypeName(transfer, style.contentOffset, "m_ContentOffset");
        transfer.Transfer(style.fixedWidth, "m_FixedWidth");
        transfer.Transfer(style.fixedHeight, "m_FixedHeight");
        transfer.Transfer(style.stretchWidth, "m_StretchWidth");
        transfer.Transfer(style.stretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};
