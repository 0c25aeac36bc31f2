/*
 * Descends through containers and records by way of their SerializeTraits routines and acts only
 * on object references; other kinds are passed over. Meta flags accumulate on the way down:
 * references and containers push theirs, and the functor receives the union. Pushes and pops must
 * pair up, or later references are reported with the flags of an earlier field.
 */
#pragma once
// Visits object references only: each instance ID goes through a functor, and with
// store-back the field takes the functor's result.
#include <vector>

#include "serialize/transfer/TransferBase.h"

class GenerateIDFunctor
{
public:
    virtual int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

class TransferPPtrRemapper : public TransferBase
{
public:
    TransferPPtrRemapper(uint32_t flags, GenerateIDFunctor& functor, bool storeBack)
        : TransferBase(flags), m_Functor(&functor), m_StoreBack(storeBack)
    {
        m_MetaFlagStack.reserve(4);
        m_MetaFlagStack.push_back(0);
    }

    static constexpr bool kIsRemapping = true;

    template<typename T>
    void Transfer(T& data, const char*, uint32_t metaFlags = 0)
    {
        typedef SerializeTraits<T> Traits;
        if constexpr (kIsObjectReference<T>)
        {
            PushMetaFlag(metaFlags);
            const int32_t id = m_Functor->GenerateInstanceID(data.GetInstanceID(), m_CurrentMetaFlags);
            if (m_StoreBack)
                data.SetInstanceID(id);
            PopMetaFlag();
        }
        else if constexpr (Traits::kKind == SerializeKind::kContainer)
        {
            // One push around the whole array.
            PushMetaFlag(metaFlags);
            Traits::Transfer(data, *this);
            PopMetaFlag();
        }
        else if constexpr (Traits::kKind == SerializeKind::kRecord)
        {
            // A record's metaFlags are not pushed: references inside it report their own flags and
            // those of the enclosing containers.
            Traits::Transfer(data, *this);
        }
    }

    template<typename Container>
    void TransferSTLStyleArray(Container& data, bool, uint32_t)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        // Elements are transferred without flags of their own, so a reference in an array reports
        // the flags pushed around the array.
        if constexpr (SerializeTraits<Element>::kKind != SerializeKind::kPrimitive)
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }

    void PushMetaFlag(uint32_t flags)
    {
        m_MetaFlagStack.push_back(m_CurrentMetaFlags);
        m_CurrentMetaFlags |= flags;
    }
    void PopMetaFlag()
    {
        // Pushing 0x40 and then 0x1 takes the flags from 0 to 0x40 to 0x41; two pops bring back
        // 0x40 and 0. The constructor's 0 stays at the bottom, so back() is valid even after a
        // surplus pop.
        m_CurrentMetaFlags = m_MetaFlagStack.back();
        if (m_MetaFlagStack.size() > 1)
            m_MetaFlagStack.pop_back();
    }
    uint32_t GetCurrentMetaFlags() const { return m_CurrentMetaFlags; }
    bool IsStoringBack() const { return m_StoreBack; }
    // One ID through the functor with the current meta flags: the functor's answer when
    // storing back, else the ID unchanged.
    int32_t RemapInstanceID(int32_t instanceID)
    {
        const int32_t mapped = m_Functor->GenerateInstanceID(instanceID, m_CurrentMetaFlags);
        return m_StoreBack ? mapped : instanceID;
    }

private:
    // Not owned; it must outlive the remapper.
    GenerateIDFunctor* m_Functor;
    std::vector<uint32_t> m_MetaFlagStack;
    uint32_t m_CurrentMetaFlags = 0;
    bool m_StoreBack;
};
