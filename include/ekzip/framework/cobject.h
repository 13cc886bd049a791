// CObject: the framework's root class. The engine keeps it as its base; none
// of its hooks carries behaviour here.
#pragma once

#include "ekzip_export.h"

class CArchive;

class EKZIP_API CObject {
public:
    virtual ~CObject() = default;
    virtual void Serialize(CArchive&) {}
    virtual void AssertValid() const {}

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};
