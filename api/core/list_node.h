// Intrusive circular lists. A list is a head link that belongs to no member;
// a head is linked to itself. Every member knows its head and where it sits
// inside its record.
#pragma once

#include <cstddef>
#include <cstdint>

struct list_node {
    list_node *succ;
    list_node *prev;
    list_node *head;
    int16_t offset;  // position of this link inside its record
};

list_node *list_init(list_node *n, int16_t offset);
list_node *list_insert_after(list_node *p, list_node *q);
list_node *list_insert_before(list_node *p, list_node *q);
list_node *list_unlink(list_node *p);
// The same two for a caller that already holds api_lock.
list_node *list_insert_after_held(list_node *p, list_node *q);
list_node *list_unlink_held(list_node *p);
int list_foreach(list_node *head, int (*fn)(list_node *member, int arg), int arg);
int list_count(list_node *head);

inline bool list_is_head(const list_node *n) { return n->head == n; }
inline bool list_empty(const list_node *head) { return head->succ == head; }

// The record that contains link n.
template <class T> T *list_record(list_node *n)
{
    return reinterpret_cast<T *>(reinterpret_cast<char *>(n) - n->offset);
}

// Offset of a link inside its record, for list_init.
#define LINK_OFFSET(type, member) static_cast<int16_t>(offsetof(type, member))
