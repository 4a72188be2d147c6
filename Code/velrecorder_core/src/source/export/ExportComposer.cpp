/*
 * Gives the abstract composer interface its destructor's one out-of-line definition.
 */
#include "export/ExportComposer.h"

ExportComposer::~ExportComposer() = default;
