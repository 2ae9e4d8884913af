/*
 * Supplies the default assignment path: Assign passes a non-null source to its AssignTo, whose
 * default raises EConvertError naming both classes, and a null source fails as "nil".
 */
#include "platform/TPersistent.h"

#include "platform/Exceptions.h"

#include <string>

void TPersistent::Assign(const TPersistent* source)
{
    if (source != nullptr) {
        source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) const
{
    dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const
{
    const std::string sourceName = source != nullptr ? source->ClassName() : "nil";
    throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}
