// Intrusive lists, the descriptor list and the association tables.
#include <gtest/gtest.h>

#include <memory>

#include "core/call_frame.h"
#include "core/registry.h"
#include "platform/api_lock.h"
#include "support/held_message.h"

namespace {

void expect_consistent(list_node *head, int members)
{
    int n = 0;
    for (list_node *p = head->succ;; p = p->succ) {
        EXPECT_EQ(p->succ->prev, p);
        EXPECT_EQ(p->prev->succ, p);
        EXPECT_EQ(p->head, head);
        if (p == head)
            break;
        ++n;
    }
    EXPECT_EQ(n, members);
    EXPECT_EQ(list_count(head), members);
}

struct item {
    int value;
    list_node link;
};

// A descriptor record linked for the length of a test; the test keeps a
// hold of its own, so the unlink leaves the record to the unique_ptr.
struct linked_fd {
    std::unique_ptr<fd_record> d = std::make_unique<fd_record>();
    explicit linked_fd(int sock)
    {
        fd_record_init_lists(d.get());
        d->conn.sock = sock;
        fd_record_hold(d.get());
        fd_link(d.get());
    }
    ~linked_fd() { fd_unlink(d.get()); }
};

} // namespace

TEST(List, InsertAndUnlinkKeepInvariants)
{
    list_node head;
    list_init(&head, 0);
    expect_consistent(&head, 0);
    EXPECT_EQ(list_foreach(&head, [](list_node *, int) { return 7; }, 0), 0);

    item a{1, {}}, b{2, {}}, c{3, {}};
    for (item *i : {&a, &b, &c})
        list_init(&i->link, LINK_OFFSET(item, link));
    EXPECT_EQ(list_insert_after(&head, &a.link), &a.link);
    list_insert_after(&head, &b.link);  // newest first: b a
    list_insert_before(&head, &c.link); // at the end: b a c
    expect_consistent(&head, 3);
    EXPECT_EQ(list_record<item>(head.succ)->value, 2);
    EXPECT_EQ(list_record<item>(head.prev)->value, 3);
    EXPECT_EQ(list_record<item>(head.succ->succ)->value, 1);

    // foreach stops at the first non-zero result and returns it
    int r = list_foreach(&head, [](list_node *n, int arg) {
        return list_record<item>(n)->value == arg ? arg * 10 : 0;
    }, 1);
    EXPECT_EQ(r, 10);

    EXPECT_EQ(list_unlink(&a.link), &a.link);
    expect_consistent(&head, 2);
    EXPECT_TRUE(list_is_head(&a.link));
    EXPECT_EQ(a.link.offset, LINK_OFFSET(item, link));
    // a second unlink passes the check and changes nothing
    EXPECT_EQ(list_unlink(&a.link), &a.link);
    expect_consistent(&head, 2);
}

TEST(List, AnchorCheckRefusesBrokenLinks)
{
    list_node head, x, stray;
    list_init(&head, 0);
    list_init(&x, 0);
    list_insert_after(&head, &x);
    list_node saved = x;
    x.prev = &stray;  // neighbours disagree
    list_init(&stray, 0);
    EXPECT_EQ(list_unlink(&x), nullptr);
    EXPECT_EQ(list_insert_after(&x, &stray), nullptr);
    EXPECT_EQ(list_insert_before(&x, &stray), nullptr);
    EXPECT_EQ(head.succ, &x);  // nothing changed
    x = saved;
    expect_consistent(&head, 1);
}

TEST(Registry, BucketRule)
{
    struct {
        int32_t id;
        int bucket;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {200, 100}, {201, 100}, {202, 0}, {-1, 33}, {-2, 33}};
    for (const auto &c : cases)
        EXPECT_EQ(cl_bucket(c.id), c.bucket) << c.id;
}

TEST(Registry, FindFdRecFindsTheNewestRecordOfANumber)
{
    ASSERT_TRUE(call_prologue());
    // 1001 + 4096 shares the table's bucket with 1001; -1001 is a number
    // no socket has, looked up all the same.
    linked_fd a(1001), b(1002), c(1001 + 4096), e(-1001);
    EXPECT_EQ(find_fd_rec(1001), a.d.get());
    EXPECT_EQ(find_fd_rec(1002), b.d.get());
    EXPECT_EQ(find_fd_rec(1001 + 4096), c.d.get());
    EXPECT_EQ(find_fd_rec(-1001), e.d.get());
    EXPECT_EQ(list_record<fd_record>(str_list.succ), e.d.get());  // newest first
    EXPECT_EQ(find_fd_rec(1003), nullptr);
    EXPECT_EQ(current_code(), C_BADFD);
    {
        // Two records of one number: the newer is found while it is linked.
        linked_fd again(1001);
        EXPECT_EQ(find_fd_rec(1001), again.d.get());
    }
    EXPECT_EQ(find_fd_rec(1001), a.d.get());
    ASSERT_TRUE(fd_unlink(a.d.get()));  // its destructor's unlink then finds it gone
    EXPECT_EQ(find_fd_rec(1001), nullptr);
    EXPECT_EQ(find_fd_rec(1001 + 4096), c.d.get());
}

TEST(Registry, FindAppclReturnsNewestOfSameSaoId)
{
    linked_fd fd(2001);
    cluster *older = add_test_cluster(fd.d.get(), 7, 100);
    cluster *newer = add_test_cluster(fd.d.get(), 7, 102);
    EXPECT_EQ(find_appcl(fd.d.get(), 7), newer);
    EXPECT_EQ(find_libcl(fd.d.get(), 100), older);
    EXPECT_EQ(find_libcl(fd.d.get(), 102), newer);
    EXPECT_EQ(find_appcl(fd.d.get(), 9), nullptr);
    // ids sharing a bucket are told apart
    cluster *neighbour = add_test_cluster(fd.d.get(), 6, 101);
    EXPECT_EQ(find_appcl(fd.d.get(), 6), neighbour);

    free_cluster(fd.d.get(), newer);
    EXPECT_EQ(find_appcl(fd.d.get(), 7), older);
    EXPECT_EQ(find_libcl(fd.d.get(), 102), nullptr);
    free_cluster(fd.d.get(), older);
    free_cluster(fd.d.get(), neighbour);
    EXPECT_FALSE(has_clusters(fd.d.get()));
}

TEST(Registry, FreeClusterFreesOnlyAnAssociationOfTheOpenDescriptor)
{
    linked_fd fd(3001), other(3002);
    cluster stray{};
    stray.sao_id = 5;
    list_init(&stray.appcl_link, LINK_OFFSET(cluster, appcl_link));
    list_init(&stray.libcl_link, LINK_OFFSET(cluster, libcl_link));
    free_cluster(fd.d.get(), &stray);  // on the stack: freeing it would crash under ASan
    EXPECT_EQ(stray.sao_id, 5);

    // An association of another descriptor is not freed through this one.
    cluster *theirs = add_test_cluster(other.d.get(), 4, 8);
    free_cluster(fd.d.get(), theirs);
    EXPECT_EQ(find_appcl(other.d.get(), 4), theirs);
    free_cluster(other.d.get(), theirs);
    EXPECT_EQ(find_appcl(other.d.get(), 4), nullptr);

    // A cluster of a descriptor that is no longer listed is not freed either.
    auto d = std::make_unique<fd_record>();
    fd_record_init_lists(d.get());
    cluster *c = add_test_cluster(d.get(), 4, 8);
    free_cluster(d.get(), c);
    EXPECT_EQ(find_appcl(d.get(), 4), c);
    list_unlink(&c->appcl_link);
    list_unlink(&c->libcl_link);
    delete c;
}

TEST(Registry, ClusterCounterTakesDistinctValues)
{
    api_guard lock(api_lock());
    const int32_t a = cluster_counter_take();
    const int32_t b = cluster_counter_take();
    EXPECT_EQ(b, a + 1);
}

TEST(Registry, AClusterMadeAfterAnEndCarriesNothingOfTheOldOne)
{
    api_guard lock(api_lock());
    cluster *old = new_cluster_held();
    ASSERT_NE(old, nullptr);
    old->sao_id = 7;
    old->aseid = 12;
    old->pending = 3;
    old->item_row = 5;
    list_init(&old->appcl_link, LINK_OFFSET(cluster, appcl_link));
    delete_cluster_held(old);

    // Two made in a row: the kept one, whatever it is, and a fresh one.
    cluster *a = new_cluster_held();
    cluster *b = new_cluster_held();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    for (const cluster *c : {a, b}) {
        EXPECT_EQ(c->sao_id, 0);
        EXPECT_EQ(c->aseid, 0);
        EXPECT_EQ(c->pending, 0);
        EXPECT_EQ(c->item_row, 0);
        EXPECT_EQ(c->appcl_link.succ, nullptr);
        EXPECT_EQ(c->libcl_link.head, nullptr);
    }
    // Ended while one is kept: the second goes back to the heap.
    delete_cluster_held(a);
    delete_cluster_held(b);
    delete_cluster_held(new_cluster_held());
}
