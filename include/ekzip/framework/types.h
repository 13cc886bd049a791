// The framework's basic type names, so that host code written against it
// compiles unchanged.
#pragma once

typedef int BOOL;
typedef unsigned int UINT;
typedef unsigned long DWORD;
typedef unsigned long long ULONGLONG;
typedef long long LONGLONG;
typedef unsigned char BYTE;
typedef const char* LPCTSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef char* LPSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
