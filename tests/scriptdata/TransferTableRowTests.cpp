// The rows every kind's table holds, in order, and the type-tree form of each row checked
// against its stored form: one table of cases over the rows.
#include "ScriptFieldTestSupport.h"

#include "objects/modules/ModuleInterfaces.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"


// The tests hold the transfer tables and the type tree against fixed lists. The first runs the
// five fill functions, each without and then with a GUI module, and checks class, reference mark
// and function of the rows; rows are addressed by index, as kRowGUIStyle is, so their order is
// part of what is checked. The second builds the tree of one component with many kinds of field
// and compares its nodes with a table of expected forms. A written gradient then gives a size to
// set against its data.
TEST(TransferFunctionTables, ThirtyOneRowsInOrderAndTheStyleRowWithAGUIModule)
{
    // The position in this list is the row number each of the five tables must give that class.
    static const char* const kClasses[] = {
        "Int32", "Boolean", "Single", "String", "Vector3", "Vector3Int", "Vector2", "Vector2Int", "Quaternion", "Color",
        "Bounds", "BoundsInt", "Byte", "Int16", "Int64", "Char", "Vector4", "Rect", "RectInt", "Matrix4x4", "Color32",
        "LayerMask", "PropertyName", "AnimationCurve", "Gradient", "RectOffset", "SByte", "UInt16", "UInt32", "UInt64", "Double"};
    // The module is remembered, since the loop takes it away and has to put the same one back.
    IIMGUI* gui = GetIIMGUI();
    ASSERT_NE(gui, nullptr);
    for (void (*fill)(TransferFunctionTable&) : {&FillStreamReaderTransferFunctions, &FillStreamWriterTransferFunctions,
                                                 &FillTypeTreeTransferFunctions, &FillConvertingReaderTransferFunctions,
                                                 &FillRemapperTransferFunctions})
    {
        TransferFunctionTable table;
        // The module is shared by the whole process. It is missing just for the fill call and is
        // back before the first ASSERT, which could otherwise leave the test and let later tests
        // run without it.
        SetIIMGUI(nullptr);
        fill(table);
        SetIIMGUI(gui);
        ASSERT_EQ(table.entries.size(), 31u);
        for (int row = 0; row < 31; ++row)
        {
            EXPECT_STREQ(ScriptingClassGetName(table.entries[size_t(row)].klass), kClasses[row]) << row;
            EXPECT_EQ(table.entries[size_t(row)].holdsReferences, 0) << row;
            EXPECT_NE(table.entries[size_t(row)].transferField, nullptr) << row;
        }
        // The row for references to engine objects is a member of its own beside the entries, so
        // it is not among the 31.
        EXPECT_EQ(table.engineObjectReference.holdsReferences, 1);
        // The same table is filled again without being cleared. A size of 32 and not 63 shows that
        // filling starts over instead of adding to the rows already there.
        fill(table);
        ASSERT_EQ(table.entries.size(), 32u) << "filled again with the GUI module: the style row joins";
        EXPECT_EQ(table.entries[kRowGUIStyle].klass, EngineTestClass("GUIStyle"));
        EXPECT_EQ(table.entries[kRowGUIStyle].holdsReferences, 1);
        // C# allows just primitive element types in fixed buffers, so the style row has no
        // function for them.
        EXPECT_EQ(table.entries[kRowGUIStyle].transferFixedBuffer, nullptr);
    }
}

TEST(TypeTreeRows, EachRowDeclaresItsFormAndItsStreamFollowsIt)
{
    MonoBehaviour* b = NewScriptComponent("Everything");
    const TypeTree tree = ScriptFieldTree(*b);
    struct Row
    {
        const char* field;
        const char* type;
        int version;
        bool vectorFlag;
        bool aligned;
        std::vector<std::string> children; // first level below the node, "type name"
    };
    // A type name alone does not settle the form. color and color32 are both ColorRGBA, yet the
    // first has version 1 with four floats and the second version 2 with one unsigned int.
    const std::vector<Row> rows = {
        {"flag", "UInt8", 1, false, true, {}},
        {"charValue", "UInt16", 1, false, true, {}},
        {"intValue", "int", 1, false, false, {}},
        {"longValue", "SInt64", 1, false, false, {}},
        {"text", "string", 1, false, false, {"Array Array"}},
        {"v2", "Vector2f", 1, true, false, {"float x", "float y"}},
        {"v3", "Vector3f", 1, true, false, {"float x", "float y", "float z"}},
        {"v4", "Vector4f", 1, true, false, {"float x", "float y", "float z", "float w"}},
        {"v2i", "int2_storage", 1, true, false, {"int x", "int y"}},
        {"v3i", "int3_storage", 1, true, false, {"int x", "int y", "int z"}},
        {"rotation", "Quaternionf", 1, true, false, {"float x", "float y", "float z", "float w"}},
        {"color", "ColorRGBA", 1, true, false, {"float r", "float g", "float b", "float a"}},
        {"color32", "ColorRGBA", 2, false, false, {"unsigned int rgba"}},
        {"rect", "Rectf", 2, false, false, {"float x", "float y", "float width", "float height"}},
        {"rectInt", "RectInt", 1, false, false, {"int x", "int y", "int width", "int height"}},
        {"bounds", "AABB", 1, false, false, {"Vector3f m_Center", "Vector3f m_Extent"}},
        {"boundsInt", "BoundsInt", 1, false, false, {"int3_storage m_Position", "int3_storage m_Size"}},
        {"layers", "BitField", 2, false, false, {"unsigned int m_Bits"}},
        {"property", "string", 1, false, false, {"int id"}},
        {"offset", "RectOffset", 1, false, false, {"int m_Left", "int m_Right", "int m_Top", "int m_Bottom"}},
        {"gradient", "Gradient", 2, false, false, {}},
        {"curve", "AnimationCurve", 2, false, false, {}},
        {"style", "GUIStyle", 1, false, false, {}},
    };
    for (const Row& row : rows)
    {
        const int index = FindNode(tree, row.field);
        // The index has to be checked before it is used: a negative one turned into size_t would
        // reach far outside the nodes.
        ASSERT_GE(index, 0) << row.field;
        const TypeTreeNode& node = tree.m_Nodes[size_t(index)];
        EXPECT_STREQ(tree.GetString(node.m_TypeStrOffset), row.type) << row.field;
        EXPECT_EQ(node.m_Version, row.version) << row.field;
        // The bit is expected on the vectors, the quaternion and the float colour, but not on
        // color32 or the rectangles, although they too are small groups of numbers.
        EXPECT_EQ((node.m_MetaFlag & 0x200000u) != 0, row.vectorFlag) << row.field;
        EXPECT_EQ((node.m_MetaFlag & kMetaAlignAfter) != 0, row.aligned) << row.field;
        // An empty list means that the children are not compared, not that there are none: the
        // style node, for one, has many.
        if (row.children.empty())
            continue;
        std::vector<std::string> children;
        // The nodes lie in one flat list, each parent before its children, so a subtree ends at
        // the first node whose level is not deeper than its root's. Of these the nodes one level
        // down are kept: for bounds the two Vector3f nodes, while their x, y and z, two levels
        // down, are passed over.
        for (size_t i = size_t(index) + 1; i < tree.m_Nodes.size() && tree.m_Nodes[i].m_Level > node.m_Level; ++i)
            if (tree.m_Nodes[i].m_Level == node.m_Level + 1)
                children.push_back(std::string(tree.GetString(tree.m_Nodes[i].m_TypeStrOffset)) + " " +
                                   tree.GetString(tree.m_Nodes[i].m_NameStrOffset));
        EXPECT_EQ(children, row.children) << row.field;
    }
    // The type names are UInt8 for the bool and UInt16 for the char, which a plain number could
    // have as well. The extra bits tell them apart: 0x100 is set for the bool and not for the
    // byte, and 0x2000000 is set for the char.
    EXPECT_EQ(tree.m_Nodes[size_t(FindNode(tree, "flag"))].m_MetaFlag & 0x100u, 0x100u) << "a bool is marked as one";
    EXPECT_EQ(tree.m_Nodes[size_t(FindNode(tree, "byteValue"))].m_MetaFlag & 0x100u, 0u);
    EXPECT_EQ(tree.m_Nodes[size_t(FindNode(tree, "charValue"))].m_MetaFlag & 0x2000000u, 0x2000000u);
    // The matrix has floats alone, like the vectors, and still goes without their bit.
    EXPECT_EQ(tree.m_Nodes[size_t(FindNode(tree, "matrix"))].m_MetaFlag & 0x200000u, 0u);
    DestroySingleObject(b);

    // This script's stream holds the gradient and nothing else, so the total is the size of that
    // one field, rounded up from 166 to the next multiple of 4.
    MonoBehaviour* gradient = NewScriptComponent("GradientScript");
    EXPECT_EQ(WriteScriptFields(*gradient).size(), 168u) << "166 bytes of data padded to 168";
    DestroySingleObject(gradient);
}
