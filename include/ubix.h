/*
 * ubix.h - programming interface of the mirvoscli client library.
 *
 * An application opens a descriptor on a server, selects the switch node,
 * sends and receives capability records and closes the descriptor again.
 * Every call returns -1 on failure and leaves a negative C_ code in the
 * calling thread's cell of errnos.
 *
 * Records are 32-bit little-endian in the 32-bit build, where every offset
 * below is exact. In a 64-bit build the same structs widen their pointers and
 * nothing else.
 */
#ifndef UBIX_H
#define UBIX_H

#include <stdint.h>

#ifdef __cplusplus
#define UBIX_NOTHROW noexcept
extern "C" {
#else
#define UBIX_NOTHROW
#endif

/* ---- error codes ------------------------------------------------------ */
#define C_NOENT               (-1)
#define C_BADCHAR             (-2)
#define C_BADCHARVAL          (-3)
#define C_BADCLUSTID          (-4)
#define C_BADFD               (-5)
#define C_BADFLOW             (-6)
#define C_BADFLAG             (-7)
#define C_SYSER               (-8)
#define C_SERVEX              (-9)
#define C_BADNODE             (-10)
#define C_INTR                (-11)
#define C_OSER                (-12)
#define C_BADMSG              (-13)
#define C_BADLNG              (-14)
#define C_UNCAP               (-15)
#define C_BADPMATCH           (-16)
#define C_BADVALUE            (-17)
#define C_TOOBIG              (-18)
#define C_ACTIVE              (-19)
#define C_INVALID_CLIENT      (-20)
#define C_LINKDOWN            (-21)
#define C_NOTMIRVOS           (-22)
#define C_NOPERM              (-23)
#define C_SSL_INIT_FAILED     (-24)
#define C_SSL_CONNECT_FAILED  (-25)
#define C_SSL_FQDN_MISMATCH   (-26)

/* ---- capability codes (codes 36 to 86 have no names) ------------------ */
#define C_3PCC          0
#define C_3PCC_CONF     1
#define C_3PCE          2
#define C_3PTC_REQ      3
#define C_3PTC_CONF     4
#define C_3PM           5
#define C_3PM_CONF      6
#define C_3PMC_REQ      7
#define C_3PMC_CONF     8
#define C_3PR           9
#define C_3PR_CONF      10
#define C_3PRC          11
#define C_3PRC_CONF     12
#define C_3PSD          13
#define C_3PSD_CONF     14
#define C_3PSH          15
#define C_3PSH_CONF     16
#define C_ABORT         17
#define C_EN_CAN        18
#define C_EN_CAN_CONF   19
#define C_EN_CONF       20
#define C_EN_END        21
#define C_EN_REP        22
#define C_EN_REQ        23
#define C_HB_CONF       24
#define C_HB_REQ        25
#define C_RF_CONF       26
#define C_RF_REQ        27
#define C_RT_END        28
#define C_RT_REQ        29
#define C_RT_SEL        30
#define C_SV_CONF       31
#define C_SV_REQ        32
#define C_VQ_CONF       33
#define C_VQ_REQ        34
#define C_VQ_RESP       35

/* ---- primitive types -------------------------------------------------- */
#define C_REQUEST       0
#define C_POS_ACK       1
#define C_NEG_ACK       2

/* ---- open flags ------------------------------------------------------- */
#define UBIX_O_NDELAY   4      /* non-blocking operation; 2048 is taken as 4 */

/* ---- settings items of ubix_set_env / ubix_get_env -------------------- */
#define ENV_APPL_VER      0
#define ENV_API_VER       1
#define ENV_SRVRS_COUNT   2
#define ENV_SERVER_STATE  3
#define ENV_NODE_ID       4
#define ENV_RAW_CAUSE     5
#define ENV_HB_TIMER      6

/* An optional int32 field holding this value is absent. */
#define UBIX_ABSENT     ((int32_t)0x80000000)

/* ---- records ---------------------------------------------------------- */

/* Header of every capability record (16 octets). */
typedef struct cap_record {
    int32_t capability;       /*  0 */
    int32_t primitive_type;   /*  4 */
    int32_t sao_id;           /*  8 */
    int32_t reserved;         /* 12: not used by the library */
} cap_record;

/* Requests without a body and positive acknowledgements: the header alone. */
typedef cap_record heartbeat_record;

/* Negative acknowledgement (20 octets). */
typedef struct nak_record {
    cap_record hdr;           /*  0 */
    int32_t cause;            /* 16: library cause code */
} nak_record;

/* Abort (24 octets). */
typedef struct abort_record {
    cap_record hdr;           /*  0 */
    int32_t abort_origin;     /* 16: 161 sent by application or switch, 164 from below */
    int32_t cause;            /* 20 */
} abort_record;

/* Party sub-record inside a request record (12 octets): the party element
 * carries its octets when `octets` is set and `count` is non-zero (1 to 5),
 * else its integer when that is non-zero; otherwise the record is empty. */
typedef struct party_sub {
    uint8_t *octets;          /*  0 */
    int32_t count;            /*  4 */
    int32_t value;            /*  8 */
} party_sub;

/* One entry of a server-state list (20 octets). */
typedef struct server_state_entry {
    int32_t server;           /*  0: server state value, 0 to 127 */
    char node[16];            /*  4: node id text, the first 14 octets are sent */
} server_state_entry;

/* Server-state list of ENV_SERVER_STATE (8 octets). */
typedef struct server_state_list {
    int32_t count;                /* 0 */
    server_state_entry *entries;  /* 4 */
} server_state_list;

/* ---- exported data ---------------------------------------------------- */
extern int32_t errnos[257];
extern uint32_t tls_index1;   /* key of the running call's context */
extern uint32_t tls_index2;   /* key of the thread's slot: errnos index */
extern char *ubix_procname;   /* names the process in the "pidname" item */

/* ---- exported functions ----------------------------------------------- */
int ubix_open(const char *node, int flags);
int ubix_open_port(const char *node, int flags, unsigned short port, int secure, int verify_host);
int ubix_close(int fd);
int ubix_set_env(int fd, int item, void *value);
int ubix_get_env(int fd, int item, void *value);
int ubix_send(int fd, cap_record *rec, unsigned len);
int ubix_rcv(int fd, void *buf, unsigned len);
int ubix_errval(const char *prefix);

/* Alarm emulation: after `seconds` the handler of signal 23 runs (by default
 * the process ends with exit code 23). A program linked against the library
 * gets this alarm in place of the C library's. */
unsigned int alarm(unsigned int seconds) UBIX_NOTHROW;
void (*spec_signal(int sig, void (*handler)(int)))(int);

#ifdef __cplusplus
}
/* Exported with C++ linkage: returns the calling thread's code. */
long ubixGetErrno(const void *);
#endif

#endif /* UBIX_H */
