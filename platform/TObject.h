#pragma once

// Root of the object tree shared by the engine and the editor. Every object that can be the
// sender of a notification, the source of an assignment or the owner of a warning derives from it,
// so that handlers can tell senders apart and error texts can name classes.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    virtual const char* ClassName() const { return "TObject"; }
};
