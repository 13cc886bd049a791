// CList: the framework's doubly linked list, iterated through opaque
// POSITION values; CStringList: the list of CString that the engine keeps.
#pragma once

#include "carchive.h"
#include "cobject.h"
#include "cstring.h"
#include "exceptions.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

struct __POSITION {}; // NOLINT(bugprone-reserved-identifier): the framework's own name
typedef __POSITION* POSITION;
typedef intptr_t INT_PTR;

// Stores or loads n elements. Plain records go as their byte image; CString
// has its own form below.
template <class TYPE> void SerializeElements(CArchive& ar, TYPE* elements, INT_PTR count) {
    static_assert(std::is_trivially_copyable<TYPE>::value,
                  "only plain records are stored as their byte image");
    for (INT_PTR i = 0; i < count; ++i) {
        if (ar.IsStoring())
            ar.Write(&elements[i], sizeof(TYPE));
        else
            ar.ReadExact(&elements[i], sizeof(TYPE));
    }
}

template <> inline void SerializeElements<CString>(CArchive& ar, CString* elements, INT_PTR count) {
    for (INT_PTR i = 0; i < count; ++i) {
        if (ar.IsStoring())
            ar << elements[i];
        else
            ar >> elements[i];
    }
}

template <class TYPE, class ARG_TYPE = const TYPE&> class CList : public CObject {
    struct Node {
        Node* next;
        Node* prev;
        TYPE data;
    };

public:
    explicit CList(INT_PTR block_size = 10) { (void)block_size; }
    ~CList() override { RemoveAll(); }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    INT_PTR GetCount() const { return count_; }
    INT_PTR GetSize() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

    TYPE& GetHead() { return Touch(head_->data); }
    const TYPE& GetHead() const { return head_->data; }
    TYPE& GetTail() { return Touch(tail_->data); }
    const TYPE& GetTail() const { return tail_->data; }

    POSITION AddHead(ARG_TYPE value) { return InsertBefore(GetHeadPosition(), value); }
    POSITION AddTail(ARG_TYPE value) { return InsertAfter(GetTailPosition(), value); }
    void AddTail(const CList* other) {
        for (POSITION pos = other->GetHeadPosition(); pos;)
            AddTail(other->GetNext(pos));
    }

    TYPE RemoveHead() {
        TYPE value = head_->data;
        RemoveAt(GetHeadPosition());
        return value;
    }
    TYPE RemoveTail() {
        TYPE value = tail_->data;
        RemoveAt(GetTailPosition());
        return value;
    }
    void RemoveAll() {
        for (Node* node = head_; node;) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        head_ = tail_ = nullptr;
        count_ = 0;
        ++revision_;
    }

    POSITION GetHeadPosition() const { return ToPosition(head_); }
    POSITION GetTailPosition() const { return ToPosition(tail_); }
    TYPE& GetNext(POSITION& pos) { return Touch(Step(pos, &Node::next)); }
    const TYPE& GetNext(POSITION& pos) const { return Step(pos, &Node::next); }
    TYPE& GetPrev(POSITION& pos) { return Touch(Step(pos, &Node::prev)); }
    const TYPE& GetPrev(POSITION& pos) const { return Step(pos, &Node::prev); }
    TYPE& GetAt(POSITION pos) { return Touch(ToNode(pos)->data); }
    const TYPE& GetAt(POSITION pos) const { return ToNode(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE value) {
        ToNode(pos)->data = value;
        ++revision_;
    }

    void RemoveAt(POSITION pos) {
        Node* node = ToNode(pos);
        (node->prev ? node->prev->next : head_) = node->next;
        (node->next ? node->next->prev : tail_) = node->prev;
        delete node;
        --count_;
        ++revision_;
    }

    POSITION InsertBefore(POSITION pos, ARG_TYPE value) {
        Node* after = ToNode(pos);
        Node* node = NewNode(value, after ? after->prev : tail_, after);
        Link(node);
        return ToPosition(node);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE value) {
        Node* before = ToNode(pos);
        Node* node = NewNode(value, before, before ? before->next : nullptr);
        Link(node);
        return ToPosition(node);
    }

    // First position at or after start_after whose element equals value.
    POSITION Find(ARG_TYPE value, POSITION start_after = nullptr) const {
        Node* node = start_after ? ToNode(start_after)->next : head_;
        for (; node; node = node->next)
            if (node->data == value)
                return ToPosition(node);
        return nullptr;
    }
    POSITION FindIndex(INT_PTR index) const {
        if (index < 0 || index >= count_)
            return nullptr;
        Node* node = head_;
        while (index-- > 0)
            node = node->next;
        return ToPosition(node);
    }

    // Grows by one on every change and on every access that hands out a
    // writable element, so that an index kept beside the list can tell when
    // the list may have changed without it. Walk a list through a const
    // reference to leave it unchanged.
    unsigned long long GetRevision() const { return revision_; }

    // The stored form: the element count in the archive's count encoding,
    // then each element from head to tail. Loading appends at the tail.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<unsigned long long>(count_));
            for (Node* node = head_; node; node = node->next)
                SerializeElements<TYPE>(ar, &node->data, 1);
        } else {
            for (unsigned long long n = ar.ReadCount(); n > 0; --n) {
                TYPE value{};
                SerializeElements<TYPE>(ar, &value, 1);
                AddTail(value);
            }
        }
    }

private:
    // An element handed out writable may be changed through the reference.
    TYPE& Touch(TYPE& element) {
        ++revision_;
        return element;
    }

    static POSITION ToPosition(Node* node) { return reinterpret_cast<POSITION>(node); }
    static Node* ToNode(POSITION pos) { return reinterpret_cast<Node*>(pos); }

    template <class Ref> Ref StepImpl(POSITION& pos, Node* Node::*link) const {
        Node* node = ToNode(pos);
        pos = ToPosition(node->*link);
        return node->data;
    }
    TYPE& Step(POSITION& pos, Node* Node::*link) { return StepImpl<TYPE&>(pos, link); }
    const TYPE& Step(POSITION& pos, Node* Node::*link) const {
        return StepImpl<const TYPE&>(pos, link);
    }

    static Node* NewNode(ARG_TYPE value, Node* prev, Node* next) {
        Node* node = new (std::nothrow) Node{next, prev, value};
        if (!node)
            AfxThrowMemoryException();
        return node;
    }
    void Link(Node* node) {
        (node->prev ? node->prev->next : head_) = node;
        (node->next ? node->next->prev : tail_) = node;
        ++count_;
        ++revision_;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    INT_PTR count_ = 0;
    unsigned long long revision_ = 0;
};

class CStringList : public CList<CString, const char*> {
public:
    explicit CStringList(INT_PTR block_size = 10) : CList(block_size) {}
};
