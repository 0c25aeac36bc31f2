#pragma once
// The class-library classes and methods engine code uses, looked up once by the
// MonoManager after load (33 slots; null until then and after the manager is gone).
#include "scripting/runtime/ScriptingTypes.h"

struct CommonScriptingClasses
{
    ScriptingImagePtr engineCoreImage;          // the image of the core module's "Object"
    ScriptingClassPtr enumClass;                // System.Enum
    ScriptingClassPtr iEnumerator;              // System.Collections.IEnumerator
    ScriptingClassPtr systemObject;             // System.Object
    ScriptingClassPtr systemType;               // System.Type
    ScriptingClassPtr valueType;                // System.ValueType
    ScriptingClassPtr attribute;                // System.Attribute
    ScriptingClassPtr fixedBufferAttribute;     // System.Runtime.CompilerServices.FixedBufferAttribute
    ScriptingClassPtr intPtr;                   // System.IntPtr
    ScriptingClassPtr uInt16;
    ScriptingClassPtr uInt32;
    ScriptingClassPtr uInt64;
    ScriptingClassPtr int16;
    ScriptingClassPtr int32;
    ScriptingClassPtr int64;
    ScriptingClassPtr boolean;
    ScriptingClassPtr multicastDelegate;
    ScriptingClassPtr attributeUsageAttribute;
    ScriptingClassPtr hashtable;                // System.Collections.Hashtable
    ScriptingClassPtr arrayList;                // System.Collections.ArrayList
    ScriptingClassPtr dateTime;
    ScriptingClassPtr iDictionary;              // System.Collections.IDictionary
    ScriptingClassPtr iList;                    // System.Collections.IList
    ScriptingClassPtr sByte;
    ScriptingClassPtr byteClass;
    ScriptingClassPtr charClass;
    ScriptingClassPtr string;
    ScriptingClassPtr single;
    ScriptingClassPtr floatArray;               // System.Single[]
    ScriptingClassPtr doubleClass;
    ScriptingMethodPtr iEnumeratorMoveNext;     // IEnumerator.MoveNext
    ScriptingMethodPtr iEnumeratorGetCurrent;   // IEnumerator.get_Current
    ScriptingMethodPtr iDisposableDispose;      // System.IDisposable.Dispose
};
static_assert(sizeof(CommonScriptingClasses) == 33 * sizeof(void*), "33 slots");
