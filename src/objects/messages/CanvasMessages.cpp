/*
 * Two script messages without a parameter type, queued by their constructors during static
 * initialisation.
 */
#include "objects/messages/CanvasMessages.h"

MessageIdentifier kOnCanvasHierarchyChanged("OnCanvasHierarchyChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnCanvasGroupChanged("OnCanvasGroupChanged", MessageIdentifier::kSendToScripts);
