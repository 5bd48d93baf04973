/*
 * Links and unlinks members of intrusive circular lists. Each insert and unlink first checks that
 * its anchor is still stitched into a list, and returns null without changing anything when it is
 * not. The plain forms take api_lock and the _held forms expect it held; list_foreach and
 * list_count take no lock themselves.
 */
#include "core/list_node.h"

#include "platform/api_lock.h"

namespace {

// The anchor check: p's neighbours agree that p sits between them.
bool anchored(const list_node *p) { return p->succ->prev == p && p->prev->succ == p; }

} // namespace

list_node *list_init(list_node *n, int16_t offset)
{
    // A node linked to itself is a head, so list_is_head and list_empty both hold for it.
    n->succ = n->prev = n->head = n;
    n->offset = offset;
    return n;
}

list_node *list_insert_after(list_node *p, list_node *q)
{
    api_guard lock(api_lock());
    return list_insert_after_held(p, q);
}

list_node *list_insert_after_held(list_node *p, list_node *q)
{
    if (!anchored(p))
        return nullptr;
    // q is fully linked before its neighbours point to it. p->succ->prev must be set before
    // p->succ, which still names the old successor.
    q->succ = p->succ;
    q->prev = p;
    q->head = p->head;
    p->succ->prev = q;
    p->succ = q;
    return q;
}

list_node *list_insert_before(list_node *p, list_node *q)
{
    api_guard lock(api_lock());
    if (!anchored(p))
        return nullptr;
    q->succ = p;
    q->prev = p->prev;
    q->head = p->head;
    p->prev->succ = q;
    p->prev = q;
    return q;
}

list_node *list_unlink(list_node *p)
{
    api_guard lock(api_lock());
    return list_unlink_held(p);
}

list_node *list_unlink_held(list_node *p)
{
    if (!anchored(p))
        return nullptr;
    p->prev->succ = p->succ;
    p->succ->prev = p->prev;
    // The unlinked node is self-linked, so it reads as an empty head. A second unlink finds it
    // anchored and only relinks it to itself.
    p->succ = p->prev = p->head = p;
    return p;
}

int list_foreach(list_node *head, int (*fn)(list_node *member, int arg), int arg)
{
    int result = 0;
    for (list_node *n = head->succ; !list_is_head(n); n = n->succ) {
        // n->succ is read after fn returns, so if fn unlinks n, n becomes self-linked, reads as a
        // head and ends the walk. A nonzero result stops the walk and is returned; an empty list
        // returns 0.
        result = fn(n, arg);
        if (result != 0)
            break;
    }
    return result;
}

int list_count(list_node *head)
{
    int count = 0;
    for (list_node *n = head->succ; !list_is_head(n); n = n->succ)
        ++count;
    return count;
}
