#pragma once

#include "platform/TObject.h"

// An object that can copy itself from another. Assign asks the destination first; a destination
// that does not know the source hands over to the source's AssignTo, and when neither knows the
// other the copy fails with EConvertError "Cannot assign a <source> to a <destination>".
// Assign(nullptr) is the "nothing" source; classes that accept it say what it means.
class TPersistent : public TObject {
public:
    const char* ClassName() const override { return "TPersistent"; }

    virtual void Assign(const TPersistent* source);

protected:
    friend class TPersistentAccess;
    virtual void AssignTo(TPersistent* dest) const;
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

// Lets one TPersistent ask another to assign itself into it (AssignTo is protected).
class TPersistentAccess {
public:
    static void AssignTo(const TPersistent& source, TPersistent* dest) { source.AssignTo(dest); }
};
