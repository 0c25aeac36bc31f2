/*
 * Writes out placements of named kinds as full objects in a description's prefabs and scenes.
 * Expand first gathers script classes and kinds, then ExpandList rebuilds each object array,
 * calling Place for placements; Place copies the kind, applies the placement's changes, lets
 * ApplyFields alter components, and appends the children, recursing for those that are placements.
 * The kind table points into the document, so the "kinds" list must stay in place until the last
 * array is done. Along the way origins are recorded from new paths to old ones, which WhereFrom
 * uses to translate later errors.
 */
#include "datatools/DescriptionKinds.h"

#include <algorithm>
#include <vector>

#include "datatools/DescriptionParser.h"

namespace
{
using Allocator = rapidjson::Document::AllocatorType;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The result points into the object's storage. Adding a member to that object may move the
// storage, so callers look the member up again after an addition.
rapidjson::Value* Member(rapidjson::Value& entry, const char* key) { return const_cast<rapidjson::Value*>(DescriptionMember(entry, key)); }

// Copies deeply because RapidJSON assignment and AddMember move their source, and the source here
// may belong to a placement or kind that is still needed. An existing key is overwritten in place,
// so no duplicate arises.
void SetMember(rapidjson::Value& object, const char* key, const rapidjson::Value& value, Allocator& allocator)
{
    rapidjson::Value copy(value, allocator);
    if (rapidjson::Value* old = Member(object, key))
        *old = copy;
    else
        object.AddMember(rapidjson::Value(key, allocator), copy, allocator);
}

// A kind's references to a component "of" its own name (or "<kind>/<child>") name the placed object.
void RenameOwnReferences(rapidjson::Value& value, const std::string& kind, const std::string& name, Allocator& allocator)
{
    // Elements are visited at any depth, since references can sit in lists or nested objects of a
    // component's fields.
    if (value.IsArray())
        for (rapidjson::Value& element : value.GetArray())
            RenameOwnReferences(element, kind, name, allocator);
    if (!value.IsObject())
        return;
    rapidjson::Value* of = Member(value, "of");
    if (of != nullptr && of->IsString() && DescriptionMember(value, "component") != nullptr)
    {
        const std::string target = of->GetString();
        // For kind "Coin" placed as "Coin7", "Coin" becomes "Coin7" and "Coin/Glow" becomes
        // "Coin7/Glow". "CoinBox" is left alone because the prefix must be followed by a slash.
        if (target == kind || target.rfind(kind + "/", 0) == 0)
            of->SetString((name + target.substr(kind.size())).c_str(), allocator);
    }
    for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m)
        RenameOwnReferences(m->value, kind, name, allocator);
}

// Sets the first numbers of a transform's vector `field` to `given` (two or, where `fill` has
// three, three numbers), keeping the rest of what the kind wrote; `fill` stands for what it left out.
bool SetVector(rapidjson::Value& transform, const char* field, const rapidjson::Value& given, const std::vector<double>& fill,
               const std::string& at, Allocator& allocator, std::string& error)
{
    // The size of `fill` sets the upper limit: two for an anchored position, three for a local
    // position or scale. This bound also keeps the indexing of `fill` below in range.
    bool numbers = given.IsArray() && given.Size() >= 2 && given.Size() <= fill.size();
    for (rapidjson::SizeType i = 0; numbers && i < given.Size(); ++i)
        numbers = given[i].IsNumber();
    if (!numbers)
    {
        error = at + (fill.size() == 3 ? ": expected two or three numbers" : ": expected two numbers");
        return false;
    }
    rapidjson::Value* vector = Member(transform, field);
    // A kind may write the vector as an object with x, y and z; just the given axes are set, so an
    // unmentioned z survives.
    if (vector != nullptr && vector->IsObject())
    {
        static const char* const kAxes[] = {"x", "y", "z"};
        for (rapidjson::SizeType i = 0; i < given.Size(); ++i)
            SetMember(*vector, kAxes[i], given[i], allocator);
        return true;
    }
    if (vector == nullptr || !vector->IsArray())
    {
        rapidjson::Value filled(rapidjson::kArrayType);
        for (double value : fill)
            filled.PushBack(rapidjson::Value(value), allocator);
        SetMember(transform, field, filled, allocator);
        // SetMember moved the new array into the transform, so the pointer must be fetched from
        // there.
        vector = Member(transform, field);
    }
    for (rapidjson::SizeType i = 0; i < given.Size(); ++i)
    {
        // A short array is padded up to the index being written. A kind's scale of [19.2, 19.2, 1]
        // with [2, 3] given becomes [2, 3, 1]; a missing position with [320, -96] given becomes
        // [320, -96, 0].
        while (vector->Size() <= i)
            vector->PushBack(rapidjson::Value(fill[vector->Size()]), allocator);
        (*vector)[i].CopyFrom(given[i], allocator);
    }
    return true;
}
} // namespace

bool DescriptionKinds::Expand(rapidjson::Document& document, std::string& error)
{
    m_Allocator = &document.GetAllocator();
    m_Kinds.clear();
    m_ScriptClasses.clear();
    m_Chain.clear();
    m_Origins.clear();
    if (!document.IsObject())
        return true;
    // Script classes have to be known before any placement is written out, because ApplyFields
    // matches script components by them.
    ReadScriptClasses(document);
    if (const rapidjson::Value* kinds = DescriptionMember(document, "kinds"); kinds != nullptr && !ReadKinds(*kinds, error))
        return false;
    if (rapidjson::Value* prefabs = Member(document, "prefabs"); prefabs != nullptr && !ExpandList(*prefabs, "prefabs", error))
        return false;
    if (rapidjson::Value* scenes = Member(document, "scenes"); scenes != nullptr && scenes->IsArray())
        for (rapidjson::SizeType i = 0; i < scenes->Size(); ++i)
        {
            rapidjson::Value* objects = (*scenes)[i].IsObject() ? Member((*scenes)[i], "objects") : nullptr;
            if (objects != nullptr && !ExpandList(*objects, "scenes[" + std::to_string(i) + "].objects", error))
                return false;
        }
    // The table's pointers lead into the list removed next, so they are dropped first.
    m_Kinds.clear();
    document.RemoveMember("kinds");
    return true;
}

// Stores pointers to the kinds, not copies, together with their paths for error texts. The whole
// list is read before any placement, so a kind may place one that is described after it.
bool DescriptionKinds::ReadKinds(const rapidjson::Value& kinds, std::string& error)
{
    if (!kinds.IsArray())
    {
        error = "kinds: expected an array";
        return false;
    }
    for (rapidjson::SizeType i = 0; i < kinds.Size(); ++i)
    {
        const std::string kp = "kinds[" + std::to_string(i) + "]";
        const rapidjson::Value& kind = kinds[i];
        if (!CheckDescriptionKeys(kind, {"kind", "tag", "layer", "active", "transform", "rectTransform", "components", "children"}, kp,
                                  error))
            return false;
        const rapidjson::Value* name = DescriptionMember(kind, "kind");
        if (name == nullptr || !name->IsString() || name->GetStringLength() == 0)
        {
            error = kp + ".kind: expected the kind's name";
            return false;
        }
        // emplace keeps the first entry and reports false for a name already present, which is how
        // duplicates are found.
        if (!m_Kinds.emplace(name->GetString(), Kind{&kind, kp}).second)
        {
            error = kp + ".kind: the kind " + Quoted(name->GetString()) + " is described twice";
            return false;
        }
    }
    return true;
}

// Gathers from the shared assets and from those of each scene into one map; a later asset with the
// same name replaces the earlier entry. Entries of an unexpected form are skipped without an
// error.
void DescriptionKinds::ReadScriptClasses(const rapidjson::Value& document)
{
    auto read = [this](const rapidjson::Value* assets) {
        if (assets == nullptr || !assets->IsArray())
            return;
        for (const rapidjson::Value& asset : assets->GetArray())
        {
            const rapidjson::Value* name = asset.IsObject() ? DescriptionMember(asset, "name") : nullptr;
            const rapidjson::Value* kind = asset.IsObject() ? DescriptionMember(asset, "class") : nullptr;
            const rapidjson::Value* fields = asset.IsObject() ? DescriptionMember(asset, "fields") : nullptr;
            const rapidjson::Value* className = fields != nullptr && fields->IsObject() ? DescriptionMember(*fields, "m_ClassName") : nullptr;
            if (name != nullptr && name->IsString() && kind != nullptr && kind->IsString() && std::string(kind->GetString()) == "MonoScript" &&
                className != nullptr && className->IsString())
                m_ScriptClasses[name->GetString()] = className->GetString();
        }
    };
    read(DescriptionMember(document, "assets"));
    if (const rapidjson::Value* scenes = DescriptionMember(document, "scenes"); scenes != nullptr && scenes->IsArray())
        for (const rapidjson::Value& scene : scenes->GetArray())
            if (scene.IsObject())
                read(DescriptionMember(scene, "assets"));
}

// Rebuilds the list because one placement can yield several objects. If element 0 places a kind
// with two plain children, element 1 ends up at index 3, and an origin from [3] back to [1] is
// recorded.
bool DescriptionKinds::ExpandList(rapidjson::Value& list, const std::string& path, std::string& error)
{
    if (!list.IsArray())
        return true;
    rapidjson::Value out(rapidjson::kArrayType);
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        const std::string ep = path + "[" + std::to_string(i) + "]";
        rapidjson::Value& element = list[i];
        if (element.IsObject() && DescriptionMember(element, "kind") != nullptr)
        {
            if (!Place(element, ep, std::string(), out, path, error))
                return false;
            continue;
        }
        // Objects after a placement's children stand further on than where they were written.
        if (out.Size() != i)
            m_Origins.emplace_back(path + "[" + std::to_string(out.Size()) + "]", ep);
        out.PushBack(element, *m_Allocator);
    }
    // RapidJSON moves the new array into the old one's place, so the paths recorded against `path`
    // during the loop become the real ones.
    list = out;
    return true;
}

// A script asset named "Pickup Script" whose m_ClassName is "Pickup" gives the key "Pickup". A
// MonoBehaviour without a script name keeps its class as the key, and one whose script is not in
// the map gets an empty key.
std::string DescriptionKinds::ComponentKey(const rapidjson::Value& component) const
{
    const rapidjson::Value* kind = component.IsObject() ? DescriptionMember(component, "class") : nullptr;
    if (kind == nullptr || !kind->IsString())
        return std::string();
    const rapidjson::Value* script = DescriptionMember(component, "script");
    if (std::string(kind->GetString()) != "MonoBehaviour" || script == nullptr || !script->IsString())
        return kind->GetString();
    const auto found = m_ScriptClasses.find(script->GetString());
    return found != m_ScriptClasses.end() ? found->second : std::string();
}

bool DescriptionKinds::Place(const rapidjson::Value& placement, const std::string& at, const std::string& parent, rapidjson::Value& out,
                             const std::string& outPath, std::string& error)
{
    Allocator& allocator = *m_Allocator;
    if (!CheckDescriptionKeys(placement, {"kind", "name", "at", "scale", "parent", "tag", "active", "fields"}, at, error))
        return false;
    // Both callers have already found a "kind" member, which this lookup relies on.
    const rapidjson::Value& kindName = placement["kind"];
    if (!kindName.IsString())
    {
        error = at + ".kind: expected the name of a kind";
        return false;
    }
    const auto found = m_Kinds.find(kindName.GetString());
    if (found == m_Kinds.end())
    {
        error = at + ".kind: no kind named " + Quoted(kindName.GetString());
        return false;
    }
    const Kind& kind = found->second;
    // The chain holds the kinds whose children are being written at this moment. This catches
    // indirect loops too, such as A placing B and B placing A, while still allowing the same kind
    // twice among siblings.
    if (std::find(m_Chain.begin(), m_Chain.end(), found->first) != m_Chain.end())
    {
        error = at + ".kind: the kind " + Quoted(found->first) + " places itself among its children";
        return false;
    }
    std::string name = found->first;
    if (const rapidjson::Value* given = DescriptionMember(placement, "name"))
    {
        if (!given->IsString() || given->GetStringLength() == 0)
        {
            error = at + ".name: expected a name";
            return false;
        }
        name = given->GetString();
    }

    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("name", rapidjson::Value(name.c_str(), allocator), allocator);
    // Each member is copied deeply, so changes made for this placement do not reach the kind or
    // its next placement.
    for (auto m = kind.value->MemberBegin(); m != kind.value->MemberEnd(); ++m)
        if (m->name != "kind" && m->name != "children")
            object.AddMember(rapidjson::Value(m->name, allocator), rapidjson::Value(m->value, allocator), allocator);
    for (const char* key : {"tag", "active", "parent"})
        if (const rapidjson::Value* given = DescriptionMember(placement, key))
            SetMember(object, key, *given, allocator);
    // `parent` is filled in for placements among a kind's children; a parent the placement names
    // itself takes precedence.
    if (!parent.empty() && DescriptionMember(object, "parent") == nullptr)
        object.AddMember("parent", rapidjson::Value(parent.c_str(), allocator), allocator);
    // Renaming comes before ApplyFields, so references that the placement writes in its own
    // "fields" keep the names given there.
    if (rapidjson::Value* components = Member(object, "components"); components != nullptr && name != found->first)
        RenameOwnReferences(*components, found->first, name, allocator);

    // The index the object will get once it is appended. It must be taken before the PushBack
    // below, and the origins of the object's parts are built on it.
    const std::string objectPath = outPath + "[" + std::to_string(out.Size()) + "]";
    const bool ui = DescriptionMember(object, "rectTransform") != nullptr;
    const char* transformKey = ui ? "rectTransform" : "transform";
    const rapidjson::Value* position = DescriptionMember(placement, "at");
    const rapidjson::Value* scale = DescriptionMember(placement, "scale");
    if (position != nullptr || scale != nullptr)
    {
        // The kind may have no transform at all; an empty one is added so that the given position
        // or scale has somewhere to go.
        if (DescriptionMember(object, transformKey) == nullptr)
            object.AddMember(rapidjson::Value(transformKey, allocator), rapidjson::Value(rapidjson::kObjectType), allocator);
        rapidjson::Value& transform = *Member(object, transformKey);
        if (!transform.IsObject())
        {
            error = kind.path + "." + transformKey + ": expected an object";
            return false;
        }
        if (position != nullptr && !SetVector(transform, ui ? "m_AnchoredPosition" : "m_LocalPosition", *position,
                                              ui ? std::vector<double>{0, 0} : std::vector<double>{0, 0, 0}, at + ".at", allocator, error))
            return false;
        if (scale != nullptr && !SetVector(transform, "m_LocalScale", *scale, {1, 1, 1}, at + ".scale", allocator, error))
            return false;
    }
    else if (DescriptionMember(*kind.value, transformKey) != nullptr)
        m_Origins.emplace_back(objectPath + "." + transformKey, kind.path + "." + transformKey);
    // These origins nest, and the deepest match wins: a fault in the object itself names the
    // placement, while one inside a component names the kind's component.
    m_Origins.emplace_back(objectPath, at);
    if (const rapidjson::Value* components = DescriptionMember(object, "components"); components != nullptr && components->IsArray())
        for (rapidjson::SizeType c = 0; c < components->Size(); ++c)
            m_Origins.emplace_back(objectPath + ".components[" + std::to_string(c) + "]", kind.path + ".components[" + std::to_string(c) + "]");
    if (const rapidjson::Value* fields = DescriptionMember(placement, "fields"); fields != nullptr && !ApplyFields(*fields, at + ".fields", kind, object, objectPath, error))
        return false;
    // Appending moves the object out, so its changes must be complete by now. Being appended
    // before its children also puts the parent ahead of them.
    out.PushBack(object, allocator);

    // The children are read from the kind, since the copied object was made without them.
    const rapidjson::Value* children = DescriptionMember(*kind.value, "children");
    if (children == nullptr)
        return true;
    if (!children->IsArray())
    {
        error = kind.path + ".children: expected an array";
        return false;
    }
    // The kind stays on the chain just while its children are written. Error returns skip the pop,
    // which is harmless because Expand clears the chain before its next run.
    m_Chain.push_back(found->first);
    for (rapidjson::SizeType j = 0; j < children->Size(); ++j)
    {
        const std::string cp = kind.path + ".children[" + std::to_string(j) + "]";
        const rapidjson::Value& child = (*children)[j];
        if (child.IsObject() && DescriptionMember(child, "kind") != nullptr)
        {
            // The child placement gets its path inside the kind for error texts and this object's
            // name as its default parent. Its own children are appended before the next sibling,
            // so the order is depth first.
            if (!Place(child, cp, name, out, outPath, error))
                return false;
            continue;
        }
        if (!child.IsObject())
        {
            error = cp + ": expected an object";
            return false;
        }
        // The child is copied because the kind may be placed again. Its own name stays as the kind
        // wrote it; the default parent and the references to the kind's name follow the placement.
        rapidjson::Value copy(child, allocator);
        if (DescriptionMember(copy, "parent") == nullptr)
            copy.AddMember("parent", rapidjson::Value(name.c_str(), allocator), allocator);
        if (rapidjson::Value* components = Member(copy, "components"); components != nullptr && name != found->first)
            RenameOwnReferences(*components, found->first, name, allocator);
        m_Origins.emplace_back(outPath + "[" + std::to_string(out.Size()) + "]", cp);
        out.PushBack(copy, allocator);
    }
    m_Chain.pop_back();
    return true;
}

// Works on the placement's copy of the components, before it is appended to the output. Each key
// must match exactly one component.
bool DescriptionKinds::ApplyFields(const rapidjson::Value& fields, const std::string& at, const Kind& kind, rapidjson::Value& object,
                                   const std::string& objectPath, std::string& error)
{
    const std::string kindName = (*kind.value)["kind"].GetString();
    if (!fields.IsObject())
    {
        error = at + ": expected an object of the changed fields by component";
        return false;
    }
    rapidjson::Value* components = Member(object, "components");
    for (auto m = fields.MemberBegin(); m != fields.MemberEnd(); ++m)
    {
        const std::string key = m->name.GetString();
        const std::string kp = at + "." + key;
        int index = -1;
        int count = 0;
        // The loop goes on after a match in order to count them: with two components of one class,
        // the key could not tell which one is meant.
        for (rapidjson::SizeType c = 0; components != nullptr && components->IsArray() && c < components->Size(); ++c)
            if (ComponentKey((*components)[c]) == key)
            {
                index = int(c);
                ++count;
            }
        if (count != 1)
        {
            error = kp + (count == 0 ? ": the kind " + Quoted(kindName) + " has no " + key + " component"
                                     : ": the kind " + Quoted(kindName) + " has more than one " + key + " component");
            return false;
        }
        if (!m->value.IsObject())
        {
            error = kp + ": expected an object of the fields it changes";
            return false;
        }
        // A field the kind leaves at its default is added; one the class lacks is refused with
        // the other fields, where the placement gives it.
        rapidjson::Value& component = (*components)[rapidjson::SizeType(index)];
        if (DescriptionMember(component, "fields") == nullptr)
            component.AddMember("fields", rapidjson::Value(rapidjson::kObjectType), *m_Allocator);
        // Looked up after the possible AddMember above, so it also finds an object that was just
        // created.
        rapidjson::Value& written = *Member(component, "fields");
        if (!written.IsObject())
        {
            error = kind.path + ".components[" + std::to_string(index) + "].fields: expected an object";
            return false;
        }
        for (auto f = m->value.MemberBegin(); f != m->value.MemberEnd(); ++f)
        {
            const std::string field = f->name.GetString();
            // The given value replaces the kind's value as a whole; nested objects and arrays are
            // not merged.
            SetMember(written, field.c_str(), f->value, *m_Allocator);
            // If object 2 of a scene lands at index 4 and changes `amount`, a fault at
            // "scenes[0].objects[4].components[0].fields.amount" is named
            // "scenes[0].objects[2].fields.Pickup.amount". A field left unchanged is named in the
            // kind's component.
            m_Origins.emplace_back(objectPath + ".components[" + std::to_string(index) + "].fields." + field, kp + "." + field);
        }
    }
    return true;
}

std::string DescriptionKinds::WhereFrom(const std::string& error) const
{
    const std::pair<std::string, std::string>* best = DeepestOrigin(error, m_Origins);
    // Only the matched prefix is exchanged; the rest of the path and the message follow unchanged.
    // The result is a path in the document as it stood before the placements were written out.
    return best != nullptr ? best->second + error.substr(best->first.size()) : error;
}
