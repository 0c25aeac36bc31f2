/*
 * Gives each new stack its own empty generic stack as storage.
 */
#include "api/internal/ObjectStack.h"

namespace TolvaEngineInternal
{
ObjectStack::ObjectStack()
{
    m_Stack = System::Collections::Generic::Stack<cilnat::Ref<System::Object>>::New();
}
} // namespace TolvaEngineInternal
