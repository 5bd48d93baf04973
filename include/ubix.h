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

/* Negative acknowledgement of a value query (24 octets). */
typedef struct vq_nak_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16: the query item the request asked for */
    int32_t cause;            /* 20 */
} vq_nak_record;

/* Positive acknowledgement without a value, capabilities 68, 74 and 80
 * (20 octets). */
typedef struct no_value_record {
    cap_record hdr;           /*  0 */
    int32_t value;            /* 16: UBIX_ABSENT */
} no_value_record;

/* Negative acknowledgement of capability 85 (24 octets). */
typedef struct cap85_nak_record {
    cap_record hdr;           /*  0 */
    int32_t status;           /* 16: 200, or UBIX_ABSENT */
    int32_t cause;            /* 20 */
} cap85_nak_record;

/* Positive acknowledgement of capabilities 37 and 64 (24 octets and the
 * entries); without a list the count is 0 and the pointer null. */
struct cap37_entry;
typedef struct cap37_conf_record {
    cap_record hdr;               /*  0 */
    int32_t count;                /* 16 */
    struct cap37_entry *entries;  /* 20 */
} cap37_conf_record;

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

/* ---- decoded information elements -------------------------------------
 * Received records hold the information elements of a message in these
 * forms. An int32 holding UBIX_ABSENT is absent; a null pointer is no text
 * or no octet run. Every pointer points into the caller's receive buffer. */

/* A word that holds an integer or a text, depending on the item. */
typedef union ie_value {
    int32_t value;
    char *text;
} ie_value;

/* One int32: cause 0x08 (library cause code), event type 0x47 (its
 * event_kind), octet 0x48, integer 0x4d (4 octets). */
typedef struct ie_word {
    int32_t value;            /*  0 */
} ie_word;

/* Octet run 0x01, 0x10 (call identity), 0x7c: a copy of the contents
 * (8 octets). */
typedef struct ie_octet_run {
    uint8_t *octets;          /*  0: no terminator */
    int32_t count;            /*  4 */
} ie_octet_run;

/* Prefixed text 0x02 (20 octets). */
typedef struct ie_prefixed_text {
    int32_t length;           /*  0: octets of the text */
    int32_t code;             /*  4: first octet, bits 0-6 */
    int32_t indicator;        /*  8: second octet, bits 5-6 */
    int32_t subfield;         /* 12: second octet, bits 0-4 */
    char *text;               /* 16: zero-terminated */
} ie_prefixed_text;

/* Inline octets 0x05: the contents after the first octet are copied into
 * the structure itself (262 octets). */
typedef struct ie_inline_octets {
    int32_t code;             /*  0: first octet, bits 0-6 */
    int32_t length;           /*  4: contents length, first octet included */
    uint8_t octets[254];      /*  8: length - 1 of them, no terminator */
} ie_inline_octets;

/* Two texts 0x0a, each ended by an octet with bit 7 set (20 octets). */
typedef struct ie_two_texts {
    uint8_t *text1;           /*  0: no terminator */
    uint8_t *text2;           /*  4: no terminator */
    int32_t count1;           /*  8 */
    int32_t count2;           /* 12 */
    int32_t value;            /* 16: first octet, bits 3-6 */
} ie_two_texts;

/* Flagged values 0x0b and selected flagged values 0x03: the value of each
 * flag bit, UBIX_ABSENT when the bit is clear (16 octets). */
typedef struct ie_flagged_values {
    int32_t flag20;           /*  0 */
    int32_t flag40;           /*  4 */
    int32_t flag10;           /*  8 */
    int32_t flag08;           /* 12 */
} ie_flagged_values;

/* Number 0x0c, 0x6c, 0x70, 0x74, 0x76 (8 octets). */
typedef struct ie_number {
    char *digits;             /*  0: zero-terminated */
    int16_t type;             /*  4: type of number */
    int16_t plan;             /*  6: numbering plan */
} ie_number;

/* Counted run with integer 0x17 (16 octets). */
typedef struct ie_counted_run {
    uint8_t *octets;          /*  0: no terminator */
    int32_t code;             /*  4: first octet, bits 0-6 */
    int32_t count;            /*  8 */
    int32_t value;            /* 12: the octets as a 7-bit group integer */
} ie_counted_run;

/* A code and a value: two small fields 0x1e, code and integer 0x46, code
 * and octet 0x4f (8 octets). */
typedef struct ie_code_value {
    int32_t code;             /*  0 */
    int32_t value;            /*  4 */
} ie_code_value;

/* Six values 0x29 (24 octets). */
typedef struct ie_six_values {
    int32_t value[6];         /*  0 */
} ie_six_values;

/* Party 0x44: the party sub-record form (12 octets). */
typedef party_sub ie_party;

/* Item 0x49, value 0x52, long text 0x54 (12 octets). */
typedef struct ie_item {
    int32_t code;             /*  0: item code (0x54: first octet) */
    int32_t length;           /*  4: octets of the value */
    ie_value value;           /*  8: integer, or zero-terminated text */
} ie_item;

/* User data 0x57, 0x7e (12 octets). */
typedef struct ie_user_data {
    int32_t length;           /*  0: octets of the data */
    int32_t discriminator;    /*  4 */
    uint8_t *octets;          /*  8: followed by a zero octet */
} ie_user_data;

/* Display 0x7b (24 octets). */
typedef struct ie_display {
    int32_t mode;             /*  0: first octet, bits 3-6 */
    int32_t attribute;        /*  4: first octet, bits 0-2 */
    int32_t param1;           /*  8 */
    int32_t param2;           /* 12 */
    int32_t param3;           /* 16 */
    char *text;               /* 20: zero-terminated */
} ie_display;

/* ---- event reports ------------------------------------------------------
 * Records of C_EN_REP (and capability 84), one per event type, each read
 * from the report's elements by a plain sequence of reads. Each begins with
 * the header and event_kind; the texts and octet runs its fields point to
 * lie in the caller's buffer behind the fixed part. An absent optional
 * element leaves its field as the element reader's defaults give it. */

/* The head every event report record shares (20 octets). */
typedef struct event_report {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
} event_report;

/* The special event form, operation 0xBB, event kind 12 (36 octets). */
typedef struct en_special_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    int32_t cause;            /* 32: element 0x08 */
} en_special_record;

/* Event type 1, event kind 0 (148 octets). */
typedef struct en_type1_record {
    cap_record hdr;           /*   0 */
    int32_t event_kind;       /*  16 */
    ie_octet_run call_id;     /*  20: element 0x10 */
    int32_t reserved1;        /*  28 */
    int32_t cause;            /*  32: element 0x08 */
    ie_number number0c;       /*  36: element 0x0c */
    ie_party party;           /*  44: element 0x44 */
    int32_t reserved2;        /*  56 */
    ie_number number6c;       /*  60: element 0x6c */
    ie_number number70;       /*  68: element 0x70 */
    ie_user_data data7e;      /*  76: element 0x7e */
    char *item1_text;         /*  88: element 0x49, item 1 */
    ie_two_texts texts;       /*  92: element 0x0a */
    int32_t reserved3;        /* 112 */
    ie_octet_run run01;       /* 116: element 0x01 */
    int32_t reserved4;        /* 124 */
    ie_octet_run run7c;       /* 128: element 0x7c */
    ie_number number74;       /* 136: element 0x74 */
    int32_t item39;           /* 144: element 0x49, item 39 */
} en_type1_record;

/* Event type 2, event kind 7 (56 octets). */
typedef struct en_type2_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_party party;           /* 32: element 0x44 */
    int32_t reserved2;        /* 44 */
    ie_code_value fields1e;   /* 48: element 0x1e */
} en_type2_record;

/* Event type 4, event kind 4 (72 octets). */
typedef struct en_type4_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    int32_t cause;            /* 32: element 0x08 */
    ie_number number0c;       /* 36: element 0x0c */
    ie_user_data data7e;      /* 44: element 0x7e */
    ie_party party;           /* 56: element 0x44 */
    int32_t reserved2;        /* 68 */
} en_type4_record;

/* Event type 6, event kind 13 (60 octets). */
typedef struct en_type6_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_number number0c;       /* 32: element 0x0c */
    ie_party party;           /* 40: element 0x44 */
    int32_t reserved2;        /* 52 */
    int32_t cause;            /* 56: element 0x08 */
} en_type6_record;

/* Event type 7, event kind 3 (56 octets). */
typedef struct en_type7_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_number number70;       /* 32: element 0x70 */
    int32_t code_value;       /* 40: the next element 0x46, any code */
    ie_value item_value;      /* 44: the next element 0x49, any item */
    ie_number number74;       /* 48: element 0x74 */
} en_type7_record;

/* Event type 8, event kind 5 (76 octets). */
typedef struct en_type8_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_party party;           /* 32: element 0x44 */
    int32_t reserved2;        /* 44 */
    ie_number number0c;       /* 48: element 0x0c */
    ie_number number6c;       /* 56: element 0x6c */
    ie_number number70;       /* 64: element 0x70 */
    int32_t cause;            /* 72: element 0x08 */
} en_type8_record;

/* Event type 11, event kind 1 (132 octets). */
typedef struct en_type11_record {
    cap_record hdr;           /*   0 */
    int32_t event_kind;       /*  16 */
    int32_t cause;            /*  20: element 0x08 */
    ie_number number0c;       /*  24: element 0x0c */
    ie_number number6c;       /*  32: element 0x6c */
    ie_number number70;       /*  40: element 0x70 */
    ie_octet_run call_id;     /*  48: element 0x10 */
    int32_t reserved1;        /*  56 */
    ie_party party;           /*  60: element 0x44 */
    int32_t reserved2;        /*  72 */
    ie_two_texts texts;       /*  76: element 0x0a */
    int32_t reserved3;        /*  96 */
    ie_octet_run run01;       /* 100: element 0x01 */
    int32_t reserved4;        /* 108 */
    ie_octet_run run7c;       /* 112: element 0x7c */
    ie_number number74;       /* 120: element 0x74 */
    int32_t item39;           /* 128: element 0x49, item 39 */
} en_type11_record;

/* Event type 12, event kind 6 (60 octets). */
typedef struct en_type12_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_number number0c;       /* 32: element 0x0c */
    ie_number number6c;       /* 40: element 0x6c */
    ie_number number70;       /* 48: element 0x70 */
    int32_t cause;            /* 56: element 0x08 */
} en_type12_record;

/* Event type 15, event kind 14 (36 octets). */
typedef struct en_type15_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    char *item3_text;         /* 20: element 0x49, item 3 */
    int32_t reserved1;        /* 24 */
    char *item19_text;        /* 28: element 0x49, item 19 */
    int32_t item24;           /* 32: element 0x49, item 24 */
} en_type15_record;

/* Event type 18, event kind 8 (80 octets). */
typedef struct en_type18_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_two_texts texts;       /* 32: element 0x0a */
    int32_t reserved2;        /* 52 */
    ie_party party;           /* 56: element 0x44 */
    int32_t reserved3;        /* 68 */
    ie_number number70;       /* 72: element 0x70 */
} en_type18_record;

/* Event type 22, event kind 2 (68 octets). */
typedef struct en_type22_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    int32_t cause;            /* 32: element 0x08 */
    ie_party party;           /* 36: element 0x44 */
    int32_t reserved2;        /* 48 */
    ie_number number0c;       /* 52: element 0x0c */
    ie_number number70;       /* 60: element 0x70 */
} en_type22_record;

/* Event type 23, event kind 15 (60 octets). */
typedef struct en_type23_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_party party;           /* 32: element 0x44 */
    int32_t reserved2;        /* 44 */
    ie_octet_run run7c;       /* 48: element 0x7c */
    int32_t cause;            /* 56: element 0x08 */
} en_type23_record;

/* Event type 24, event kind 16 (56 octets). */
typedef struct en_type24_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_number number0c;       /* 32: element 0x0c */
    ie_party party;           /* 40: element 0x44 */
    int32_t reserved2;        /* 52 */
} en_type24_record;

/* Event type 25, event kind 17 (76 octets). */
typedef struct en_type25_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_number number6c;       /* 32: element 0x6c */
    ie_number number74;       /* 40: element 0x74 */
    ie_number number76;       /* 48: element 0x76 */
    int32_t cause;            /* 56: element 0x08 */
    ie_party party;           /* 60: element 0x44 */
    int32_t reserved2;        /* 72 */
} en_type25_record;

/* Event type 28, event kind 18 (52 octets). */
typedef struct en_type28_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_prefixed_text prefixed;/* 32: element 0x02 */
} en_type28_record;

/* Event type 29, event kind 22 (92 octets). */
typedef struct en_type29_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    int32_t cause;            /* 20: element 0x08 */
    ie_number number0c;       /* 24: element 0x0c */
    ie_octet_run call_id;     /* 32: element 0x10 */
    int32_t reserved1;        /* 40 */
    ie_number number6c;       /* 44: element 0x6c */
    ie_number number70;       /* 52: element 0x70 */
    ie_user_data data7e;      /* 60: element 0x7e */
    ie_party party;           /* 72: element 0x44 */
    int32_t reserved2;        /* 84 */
    int32_t item39;           /* 88: element 0x49, item 39 */
} en_type29_record;

/* Event type 32, event kind 24 (44 octets). */
typedef struct en_type32_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    int32_t item7;            /* 20: element 0x49, item 7 */
    int32_t item6;            /* 24: element 0x49, item 6 */
    char *item19_text;        /* 28: element 0x49, item 19 */
    int32_t item24;           /* 32: element 0x49, item 24 */
    int32_t item28;           /* 36: element 0x49, item 28 */
    int32_t item29;           /* 40: element 0x49, item 29 */
} en_type32_record;

/* Event type 33, event kind 45 (56 octets). */
typedef struct en_type33_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_party party;           /* 32: element 0x44 */
    int32_t reserved2;        /* 44 */
    ie_number number70;       /* 48: element 0x70 */
} en_type33_record;

/* Event type 34, event kind 47 (24 octets). */
typedef struct en_type34_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    int32_t octet48;          /* 20: element 0x48 */
} en_type34_record;

/* Event type 35, event kind 46 (64 octets). */
typedef struct en_type35_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_number number70;       /* 32: element 0x70 */
    ie_two_texts texts;       /* 40: element 0x0a */
    int32_t reserved2;        /* 60 */
} en_type35_record;

/* Event type 37, event kind 48 (40 octets). */
typedef struct en_type37_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_number number70;       /* 32: element 0x70 */
} en_type37_record;

/* Event type 38, event kind 49 (120 octets). */
typedef struct en_type38_record {
    cap_record hdr;           /*   0 */
    int32_t event_kind;       /*  16 */
    char *number0c_digits;    /*  20: digits of element 0x0c */
    int32_t cause;            /*  24: element 0x08 */
    int32_t reserved1;        /*  28 */
    ie_number number6c;       /*  32: element 0x6c */
    ie_number number70;       /*  40: element 0x70 */
    ie_octet_run call_id;     /*  48: element 0x10 */
    int32_t reserved2;        /*  56 */
    ie_party party;           /*  60: element 0x44 */
    int32_t reserved3;        /*  72 */
    ie_two_texts texts;       /*  76: element 0x0a */
    int32_t reserved4;        /*  96 */
    ie_octet_run run01;       /* 100: element 0x01 */
    int32_t reserved5;        /* 108 */
    ie_octet_run run7c;       /* 112: element 0x7c */
} en_type38_record;

/* Event type 41, event kind 25 (68 octets). */
typedef struct en_type41_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    int32_t item30;           /* 20: element 0x49, item 30 */
    char *code1_text;         /* 24: element 0x54, code 1 */
    int32_t item38;           /* 28: element 0x49, item 38 */
    char *code2_text;         /* 32: element 0x54, code 2 */
    char *code3_text;         /* 36: element 0x54, code 3 */
    char *code4_text;         /* 40: element 0x54, code 4 */
    int32_t item31;           /* 44: element 0x49, item 31 */
    int32_t item33;           /* 48: element 0x49, item 33 */
    int32_t item32;           /* 52: element 0x49, item 32 */
    int32_t item34;           /* 56: element 0x49, item 34 */
    int32_t item35;           /* 60: element 0x49, item 35 */
    int32_t item36;           /* 64: element 0x49, item 36 */
} en_type41_record;

/* Event type 42, event kind 26 (52 octets). */
typedef struct en_type42_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    int32_t item30;           /* 20: element 0x49, item 30 */
    char *code1_text;         /* 24: element 0x54, code 1 */
    int32_t item38;           /* 28: element 0x49, item 38 */
    char *code2_text;         /* 32: element 0x54, code 2 */
    int32_t item32;           /* 36: element 0x49, item 32 */
    int32_t item35;           /* 40: element 0x49, item 35 */
    int32_t item36;           /* 44: element 0x49, item 36 */
    int32_t item37;           /* 48: element 0x49, item 37 */
} en_type42_record;

/* Event type 81, event kind 1 (28 octets). */
typedef struct en_type81_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    int32_t cause;            /* 20: element 0x08 */
    char *item1_text;         /* 24: element 0x49, item 1 */
} en_type81_record;

/* Event type 82, event kind 2 (28 octets). */
typedef struct en_type82_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    char *item1_text;         /* 20: element 0x49, item 1 */
    int32_t item48;           /* 24: element 0x49, item 48 */
} en_type82_record;

/* ---- structured event reports -------------------------------------------
 * Event reports whose records hold arrays, alternatives or computed fields.
 * Each begins with the header and event_kind; texts, octet runs and arrays
 * lie in the caller's buffer behind the fixed part. */

/* One number of an event report of type 19 or 21 (68 octets). */
typedef struct number_entry {
    ie_counted_run counted;   /*  0: element 0x17 */
    int32_t reserved1;        /* 16 */
    ie_party party;           /* 20: element 0x44 */
    int32_t reserved2;        /* 32 */
    ie_number number;         /* 36: element 0x0c */
    ie_two_texts texts;       /* 44: element 0x0a, read for a number that is
                                     absent or begins "##"; zeros otherwise */
    int32_t reserved3;        /* 64 */
} number_entry;

/* One entry of a code-entry list (52 octets): item values of elements 0x49
 * and the values of elements 0x46 by their codes. */
typedef struct code_entry {
    char *item1_text;         /*  0 */
    int32_t item40;           /*  4 */
    int32_t item42;           /*  8 */
    int32_t item41;           /* 12 */
    int32_t item57;           /* 16: UBIX_ABSENT when not sent */
    int32_t item58;           /* 20: UBIX_ABSENT when not sent */
    int32_t code3;            /* 24 */
    int32_t code9;            /* 28: codes 9 to 14, UBIX_ABSENT when absent */
    int32_t code10;           /* 32 */
    int32_t code11;           /* 36 */
    int32_t code12;           /* 40 */
    int32_t code13;           /* 44 */
    int32_t code14;           /* 48 */
} code_entry;

/* The body of a record with a code-entry list (116 octets); it sits at
 * offset 20 of an event report of type 83. */
typedef struct code_entry_body {
    ie_octet_run call_id;     /*   0: element 0x10 */
    int32_t reserved1;        /*   8 */
    ie_number number6c;       /*  12: element 0x6c */
    ie_number number70;       /*  20: element 0x70 */
    ie_user_data data7e;      /*  28: element 0x7e */
    ie_user_data data57;      /*  40: element 0x57 */
    ie_prefixed_text prefixed;/*  52: element 0x02 */
    ie_two_texts texts;       /*  72: element 0x0a */
    int32_t reserved2;        /*  92 */
    char *item12_text;        /*  96 */
    int32_t count;            /* 100: entries as received, even when not positive */
    code_entry *entries;      /* 104: null when count is not positive */
    ie_octet_run run7c;       /* 108: element 0x7c */
} code_entry_body;

/* An alternative chosen by the items present (20 octets). */
typedef struct item_choice {
    int32_t tag;              /*  0: 0 by item 1, 1 by items 55 and 56 */
    union {
        struct {
            char *item1_text;     /*  4 */
            int32_t item40;       /*  8 */
            int32_t item46_bit0;  /* 12: UBIX_ABSENT when item 46 is 0 */
            int32_t item46_rest;  /* 16: item 46 shifted right by one */
        } by_item1;               /* tag 0 */
        struct {
            int32_t item55;       /*  4 */
            int32_t item56;       /*  8 */
            int32_t item54;       /* 12 */
            int32_t reserved;     /* 16: 0 */
        } by_items55_56;          /* tag 1 */
    } u;
} item_choice;

/* The body of a record with an item choice (60 octets); it sits at offset
 * 20 of an event report of type 80. */
typedef struct item_choice_body {
    ie_octet_run call_id;     /*  0: element 0x10 */
    int32_t reserved;         /*  8 */
    char *item12_text;        /* 12 */
    int32_t item41;           /* 16 */
    int32_t item49;           /* 20 */
    int32_t item53;           /* 24 */
    int32_t item50;           /* 28 */
    int32_t item51;           /* 32 */
    int32_t item52;           /* 36 */
    item_choice choice;       /* 40 */
} item_choice_body;

/* Event type 14, event kind 21 (44 octets). */
typedef struct en_type14_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    char *item3_text;         /* 20 */
    char *item19_text;        /* 24 */
    int32_t item6;            /* 28 */
    int32_t item46_bit0;      /* 32: UBIX_ABSENT when item 46 is 0 or absent */
    int32_t item46_rest;      /* 36: item 46 shifted right by one */
    int32_t item47;           /* 40 */
} en_type14_record;

/* Event type 17, event kind 11 (180 octets). */
typedef struct en_type17_record {
    cap_record hdr;           /*   0 */
    int32_t event_kind;       /*  16 */
    ie_octet_run call_id;     /*  20: element 0x10 */
    int32_t reserved1;        /*  28 */
    ie_number number6c;       /*  32 */
    ie_number number70;       /*  40 */
    ie_user_data data7e;      /*  48 */
    ie_two_texts texts;       /*  60: element 0x0a */
    int32_t reserved2;        /*  80 */
    ie_octet_run run01;       /*  84: element 0x01 */
    int32_t reserved3;        /*  92 */
    ie_item item;             /*  96: an element 0x49 of item 1 or 12 */
    ie_prefixed_text prefixed;/* 108: element 0x02 */
    ie_display display;       /* 128: element 0x7b */
    ie_word octet48;          /* 152: element 0x48 */
    uint16_t *display_wide;   /* 156: the display text in 16-bit characters */
    ie_octet_run run7c;       /* 160: element 0x7c */
    ie_number number74;       /* 168 */
    ie_value last_item;       /* 176: value of the last element 0x49 read */
} en_type17_record;

/* Event types 19 (event kind 10) and 21 (event kind 9) (76 octets). The
 * record fills the whole buffer: the entries lie at its end, index 0 being
 * the last number on the wire. */
typedef struct en_numbers_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_octet_run call_id2;    /* 32: a second element 0x10 */
    int32_t reserved2;        /* 40 */
    ie_number number6c;       /* 44 */
    ie_number number70;       /* 52 */
    int32_t count;            /* 60 */
    number_entry *entries;    /* 64 */
    ie_octet_run run7c;       /* 68 */
} en_numbers_record;

/* Event type 30, event kind 23 (92 octets). */
typedef struct en_type30_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_party party;           /* 32 */
    int32_t reserved2;        /* 44 */
    char *number6c_digits;    /* 48 */
    char *number70_digits;    /* 52 */
    ie_two_texts texts;       /* 56: element 0x0a */
    int32_t reserved3;        /* 76 */
    int32_t value_code;       /* 80: code of element 0x52 */
    int32_t value;            /* 84: its value octets as a 7-bit group integer */
    int32_t cause;            /* 88 */
} en_type30_record;

/* Event type 43, event kind 52 (40 octets). */
typedef struct en_type43_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    int32_t flag;             /* 20: 1 to 4, the lowest of the flag bits 1, 2,
                                     4 and 8 set; 0 when no flag is set */
    char *item3_text;         /* 24 */
    char *item19_text;        /* 28 */
    int32_t item56;           /* 32 */
    int32_t item59;           /* 36 */
} en_type43_record;

/* Event type 80, event kind 0 (88 octets). */
typedef struct en_type80_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    item_choice_body body;    /* 20 */
    ie_octet_run run7c;       /* 80 */
} en_type80_record;

/* Event type 83, event kind 3 (136 octets). */
typedef struct en_type83_record {
    cap_record hdr;           /*  0 */
    int32_t event_kind;       /* 16 */
    code_entry_body body;     /* 20 */
} en_type83_record;

/* ---- request records -----------------------------------------------------
 * Records of the requests whose body ubix_send encodes itself. Texts are
 * zero-terminated; a null text is not present. An octet pointer with a
 * positive count must not be null (C_BADPMATCH). */

/* A call identity: count 0 (none), 2 or 4 octets (8 octets). */
typedef struct req_call_id {
    uint8_t *octets;          /*  0 */
    int32_t count;            /*  4 */
} req_call_id;

/* User data 0x7e, or the counted element 0x57 whose octet stands in the
 * discriminator's place: written when count is above 0 (12 octets). */
typedef struct req_user_data {
    int32_t count;            /*  0 */
    int32_t discriminator;    /*  4: 0x57: its leading octet */
    uint8_t *octets;          /*  8 */
} req_user_data;

/* C_3PTC_REQ; capability 41 (24 octets). */
typedef struct call_id_request_record {
    cap_record hdr;           /*  0 */
    req_call_id call_id;      /* 16 */
} call_id_request_record;

/* Capability 59 (28 octets). */
typedef struct cap59_record {
    cap_record hdr;           /*  0 */
    req_call_id call_id;      /* 16 */
    int32_t reserved;         /* 24 */
} cap59_record;

/* C_3PM (60 octets): the party on an association opened by C_3PTC_REQ or
 * C_3PMC_REQ, the second call identity on any other. */
typedef struct c3pm_record {
    cap_record hdr;           /*  0 */
    party_sub party;          /* 16 */
    int32_t reserved1;        /* 28 */
    req_call_id call_id;      /* 32 */
    int32_t reserved2;        /* 40 */
    req_call_id call_id2;     /* 44 */
    int32_t reserved3;        /* 52 */
    int32_t selector;         /* 56: 0 or 2 */
} c3pm_record;

/* C_3PR and C_3PSH (40 octets). */
typedef struct c3pr_record {
    cap_record hdr;           /*  0 */
    party_sub party;          /* 16 */
    int32_t reserved;         /* 28 */
    req_call_id call_id;      /* 32 */
} c3pr_record;

/* C_3PSD (60 octets). */
typedef struct c3psd_record {
    cap_record hdr;           /*  0 */
    party_sub party;          /* 16 */
    int32_t reserved1;        /* 28 */
    req_call_id call_id;      /* 32 */
    int32_t reserved2;        /* 40 */
    req_user_data user_data;  /* 44 */
    int32_t code;             /* 56: low octet carried by element 0x51 */
} c3psd_record;

/* C_EN_REQ (24 octets; 20 for a selector other than 1 to 3). */
typedef struct en_req_record {
    cap_record hdr;           /*  0 */
    int32_t selector;         /* 16: 1, 2 or 3 */
    char *text;               /* 20 */
} en_req_record;

/* The pointer of element 0x02 in C_RT_SEL: a text for kind 17, one octet
 * for kind 32. */
typedef union rt_sel_code {
    char *text;
    uint8_t *octet;
} rt_sel_code;

/* C_RT_SEL, request form (96 octets). */
typedef struct rt_sel_record {
    cap_record hdr;           /*  0 */
    char *calling;            /* 16: calling party number, optional */
    char *called;             /* 20: called party number, required */
    req_user_data user_data;  /* 24 */
    int32_t text_selector;    /* 36: 1 or 9 */
    char *text;               /* 40: optional */
    int32_t flag83;           /* 44: 2 writes flag 0x4b 0x83 */
    int32_t flag86;           /* 48: 6 writes flag 0x4b 0x86 */
    int32_t reserved1;        /* 52 */
    int32_t code_kind;        /* 56: 0, 17 or 32 */
    int32_t reserved2;        /* 60 */
    int32_t code_value;       /* 64: low five bits carried by kind 32 */
    rt_sel_code code;         /* 68 */
    party_sub party;          /* 72 */
    int32_t reserved3;        /* 84 */
    int32_t event_octet;      /* 88: element 0x47, 0 = none */
    int32_t flag85;           /* 92: 15 writes flag 0x4b 0x85 */
} rt_sel_record;

/* C_SV_REQ item 131 (28 octets). */
typedef struct sv_req131_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16: 131 */
    int32_t value;            /* 20 */
    char *number;             /* 24: called party number, required */
} sv_req131_record;

/* C_SV_REQ item 31 (40 octets). */
typedef struct sv_req31_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16: 31 */
    req_call_id call_id;      /* 20 */
    int32_t reserved;         /* 28 */
    int32_t kind;             /* 32: 24 carries no amount */
    float amount;             /* 36: 0 to 999.99 */
} sv_req31_record;

/* C_SV_REQ item 39 (28 octets). */
typedef struct sv_req39_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16: 39 */
    char *text;               /* 20: required, non-empty */
    int32_t selector;         /* 24: 1 to 4 */
} sv_req39_record;

/* C_SV_REQ item 40 (28 octets). */
typedef struct sv_req40_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16: 40 */
    int32_t other_sao_id;     /* 20: an association opened by capability 36 */
    int32_t value;            /* 24: 0 or 16 */
} sv_req40_record;

/* Capabilities 36 and 63 (24 octets). */
typedef struct cap36_record {
    cap_record hdr;           /*  0 */
    int32_t selector;         /* 16: 1 or 3 (63: also 9) */
    char *text;               /* 20: required */
} cap36_record;

/* Capability 47 (32 octets). */
typedef struct cap47_record {
    cap_record hdr;           /*  0 */
    req_call_id call_id;      /* 16 */
    int32_t reserved;         /* 24 */
    int32_t value;            /* 28: 0 (none), 1 or 2 */
} cap47_record;

/* Capabilities 49 and 51 (44 octets). */
typedef struct cap49_record {
    cap_record hdr;           /*  0 */
    party_sub party;          /* 16: required, not empty */
    int32_t reserved;         /* 28 */
    party_sub party2;         /* 32 */
} cap49_record;

/* Capability 53 (152 octets). */
typedef struct cap53_record {
    cap_record hdr;           /*  0 */
    req_call_id call_id;      /* 16: read on an association of capability 36 */
    int32_t reserved1;        /* 24 */
    party_sub party;          /* 28: read on any other */
    int32_t reserved2[25];    /* 40 */
    char *text;               /* 140: required */
    int32_t value8a;          /* 144: 0 = none */
    int32_t value8b;          /* 148: 0 = none */
} cap53_record;

/* Capability 55 (48 octets). */
typedef struct cap55_record {
    cap_record hdr;           /*  0 */
    req_call_id call_id;      /* 16 */
    int32_t reserved1;        /* 24 */
    char *number;             /* 28: redirection number, required, non-empty */
    int16_t reserved2;        /* 32 */
    int16_t number_octet;     /* 34: its type and plan octet */
    party_sub party;          /* 36 */
} cap55_record;

/* Capability 57 (40 octets). */
typedef struct cap57_record {
    cap_record hdr;           /*  0 */
    char *number;             /* 16: called party number, on an association
                                     of C_3PTC_REQ or C_3PMC_REQ */
    req_call_id call_id;      /* 20: on any other, required */
    int32_t reserved;         /* 28 */
    int32_t value82;          /* 32: 10 or 11; negative = none */
    int32_t value84;          /* 36: 0 or 1; negative = none */
} cap57_record;

/* Capabilities 61 and 65 (52 octets). */
typedef struct cap61_record {
    cap_record hdr;           /*  0 */
    req_call_id call_id;      /* 16 */
    int32_t reserved1;        /* 24 */
    party_sub party;          /* 28 */
    int32_t reserved2;        /* 40 */
    int32_t selector;         /* 44: 3 */
    char *text;               /* 48: required */
} cap61_record;

/* Capability 71 (64 octets). */
typedef struct cap71_record {
    cap_record hdr;           /*  0 */
    req_call_id call_id;      /* 16 */
    int32_t reserved;         /* 24 */
    char *number;             /* 28: called party number */
    char *text;               /* 32 */
    int32_t value;            /* 36: 1 to 3, or UBIX_ABSENT */
    req_user_data user_data;  /* 40 */
    req_user_data counted;    /* 52: element 0x57 */
} cap71_record;

/* Capabilities 72 and 83 as the application sends them (60 octets); the
 * switch sends them as cap72_record. */
typedef struct cap72_send_record {
    cap_record hdr;           /*  0 */
    req_call_id call_id;      /* 16 */
    int32_t reserved;         /* 24 */
    int32_t cause;            /* 28: library cause code */
    int32_t value;            /* 32: 1 to 3, or UBIX_ABSENT */
    req_user_data user_data;  /* 36 */
    req_user_data counted;    /* 48: element 0x57 */
} cap72_send_record;

/* Capability 73 as the application sends it (24 octets); the switch sends
 * it as cap73_record. */
typedef struct cap73_send_record {
    cap_record hdr;           /*  0 */
    char *text;               /* 16: required, non-empty */
    int32_t value;            /* 20: 1 or 2; 0 or UBIX_ABSENT = none */
} cap73_send_record;

/* Capabilities 75 and 77 (148 octets). */
typedef struct cap75_record {
    cap_record hdr;           /*  0 */
    int32_t count;            /* 16: 0 to 32 */
    char *texts[32];          /* 20: non-empty */
} cap75_record;

/* Capability 79 (40 octets). */
typedef struct cap79_record {
    cap_record hdr;           /*  0 */
    req_call_id call_id;      /* 16 */
    int32_t reserved;         /* 24 */
    char *text81;             /* 28: with a call identity */
    char *text93;             /* 32: without one */
    int32_t value;            /* 36: required, above 0 */
} cap79_record;

/* The word at 36 of capability 82: a text (selector 0) or an int32
 * (selector 1). */
typedef union cap82_choice {
    char *text;
    int32_t value;
} cap82_choice;

/* Capability 82 (80 octets). */
typedef struct cap82_record {
    cap_record hdr;           /*  0 */
    req_call_id call_id;      /* 16 */
    int32_t reserved1;        /* 24 */
    int32_t valuea9;          /* 28 */
    int32_t selector;         /* 32: 0, 1 or other */
    cap82_choice choice;      /* 36 */
    int32_t valueb8;          /* 40 */
    int32_t reserved2[2];     /* 44 */
    int32_t valueab;          /* 52: 1 to 3, or UBIX_ABSENT */
    req_user_data user_data;  /* 56 */
    req_user_data counted;    /* 68: element 0x57 */
} cap82_record;

/* ---- request feature and further request records ----------------------
 * Records the application sends. A text is a zero-terminated string; a null
 * pointer is no text. A call identity and user data have the forms of the
 * received elements (ie_octet_run, ie_user_data), read from the
 * application's memory. */

/* C_RF_REQ: the head every request feature record shares (20 octets). The
 * feature number selects the record form and the message. */
typedef struct rf_req_record {
    cap_record hdr;           /*  0 */
    int32_t feature;          /* 16: 1 to 8, 12 to 15, 1991, 1996 */
} rf_req_record;

/* Features 1 and 8 (40 octets). */
typedef struct rf_feature1_record {
    cap_record hdr;           /*  0 */
    int32_t feature;          /* 16 */
    char *item81_text;        /* 20: required; element 0x49, item 0x81 */
    char *item83_text;        /* 24: required; element 0x49, item 0x83 */
    int32_t item86;           /* 28: 1 to 4; item 0x86 (feature 1) or 0x9C (8) */
    int32_t item98;           /* 32: sent as item 0x98 when above 0 */
    int32_t reserved1;        /* 36 */
} rf_feature1_record;

/* Feature 2 (36 octets). */
typedef struct rf_feature2_record {
    cap_record hdr;           /*  0 */
    int32_t feature;          /* 16 */
    char *prefixed_text;      /* 20: required; element 0x02 */
    char *item81_text;        /* 24: required; element 0x49, item 0x81 */
    char *item83_text;        /* 28: required; element 0x49, item 0x83 */
    int32_t item86;           /* 32: 1 to 4 */
} rf_feature2_record;

/* Feature 3 (32 octets). */
typedef struct rf_feature3_record {
    cap_record hdr;           /*  0 */
    int32_t feature;          /* 16 */
    char *item81_text;        /* 20: required; element 0x49, item 0x81 */
    char *item83_text;        /* 24: required; element 0x49, item 0x83 */
    int32_t item98;           /* 28: sent as item 0x98 when above 0 */
} rf_feature3_record;

/* Feature 4 (28 octets). */
typedef struct rf_feature4_record {
    cap_record hdr;           /*  0 */
    int32_t feature;          /* 16 */
    char *redirecting;        /* 20: required; element 0x74 */
    char *redirection;        /* 24: required; element 0x76 */
} rf_feature4_record;

/* Features 5, 6, 7 and 13 (24 octets). */
typedef struct rf_text_record {
    cap_record hdr;           /*  0 */
    int32_t feature;          /* 16 */
    char *text;               /* 20: required; 5 to 7: element 0x74;
                               *     13: non-empty, element 0x49, item 0x83 */
} rf_text_record;

/* Feature 12 (40 octets). */
typedef struct rf_feature12_record {
    cap_record hdr;           /*  0 */
    int32_t feature;          /* 16 */
    char *item83_text;        /* 20: required non-empty; element 0x49, item 0x83 */
    char *called;             /* 24: required non-empty; element 0x70 */
    int32_t option;           /* 28: 1, 0 or UBIX_ABSENT */
    int32_t mode;             /* 32: 1, 2 or 4 */
    int32_t itemB8;           /* 36: sent as item 0xB8 unless 0 or UBIX_ABSENT */
} rf_feature12_record;

/* Features 14 and 15 (40 octets). */
typedef struct rf_feature14_record {
    cap_record hdr;           /*  0 */
    int32_t feature;          /* 16 */
    ie_octet_run call_id;     /* 20: required, 2 or 4 octets; element 0x10 */
    int32_t reserved1;        /* 28 */
    char *item83_text;        /* 32: required non-empty; element 0x49, item 0x83 */
    char *prefixed_text;      /* 36: required non-empty; element 0x02 */
} rf_feature14_record;

/* Features 1991 and 1996: the feature number alone (40 octets). Feature
 * 1996 also lets event reports of kind 24 through on the descriptor. */
typedef struct rf_plain_record {
    cap_record hdr;           /*  0 */
    int32_t feature;          /* 16 */
    int32_t reserved[5];      /* 20 */
} rf_plain_record;

/* C_3PMC_REQ (80 octets). An option field sends its element only when it
 * holds the value its comment gives. */
typedef struct c3pmc_req_record {
    cap_record hdr;           /*  0 */
    char *calling;            /* 16: required; element 0x6c */
    char *called;             /* 20: required; element 0x70 */
    ie_user_data user_data;   /* 24: element 0x7e, sent when the length is above 0 */
    int32_t text_item;        /* 36: item of the text: 1 (0x81) or 9 (0x89); must be
                               *     1 when option86 is 6 or option87 is 8 */
    char *text;               /* 40: optional; element 0x49 */
    int32_t option83;         /* 44: 2 */
    int32_t option81;         /* 48: above 0, sent with the value */
    int32_t flag4e;           /* 52: 4 */
    int32_t option86;         /* 56: 6 */
    int32_t option87;         /* 60: 8 */
    int32_t option82;         /* 64: 10 */
    int32_t option8c;         /* 68: 0 (and the request goes as primitive 28) */
    int32_t option8e;         /* 72: 0 or above, sent with the value */
    int32_t option88;         /* 76: 0 (none), 1 or 2 */
} c3pmc_req_record;

/* Capability 39 (64 octets). */
typedef struct cap39_record {
    cap_record hdr;           /*  0 */
    char *called;             /* 16: required; element 0x70 */
    ie_octet_run call_id;     /* 20: count 0 (none), 2 or 4; element 0x10 */
    int32_t reserved1;        /* 28 */
    ie_user_data user_data;   /* 32: element 0x7e, sent when the length is above 0 */
    int32_t text_item;        /* 44: UBIX_ABSENT (text not sent) or 9 (0x89) */
    char *text;               /* 48: optional; element 0x49 */
    int32_t option83;         /* 52: 2 */
    int32_t option8c;         /* 56: 0 */
    int32_t option88;         /* 60: 0 (none), 1 or 2 */
} cap39_record;

/* Capability 86 (24 octets). */
typedef struct cap86_record {
    cap_record hdr;           /*  0 */
    int32_t status;           /* 16: 200 */
    char *text;               /* 20: required non-empty; element 0x49, item 0x81 */
} cap86_record;

/* ---- switch request and acknowledgement records -------------------------
 * Requests that the switch sends with contents, and acknowledgements that
 * carry contents. Texts, octet runs and arrays lie in the caller's buffer
 * behind the fixed part; the records of 2072 and 2108 octets end in an area
 * that holds them. */

/* One entry of a party and number list (24 octets). */
typedef struct party_number_entry {
    ie_party party;           /*  0: element 0x44 */
    int32_t reserved;         /* 12 */
    ie_number number;         /* 16: element 0x0c, an empty text when it has no digits */
} party_number_entry;

/* One entry of a positive acknowledgement of capabilities 37 and 64
 * (36 octets). */
struct cap37_entry {
    ie_octet_run call_id;     /*  0: element 0x10 */
    int32_t reserved1;        /*  8 */
    ie_party party;           /* 12: element 0x44 */
    int32_t reserved2;        /* 24 */
    int32_t event_kind;       /* 28: element 0x47 */
    int32_t reserved3;        /* 32 */
};
typedef struct cap37_entry cap37_entry;

/* One entry of a cause list (8 octets). */
typedef struct cause_entry {
    int32_t cause;            /*  0: library cause code */
    char *item1_text;         /*  4 */
} cause_entry;

/* Route request C_RT_REQ (164 octets). */
typedef struct rt_req_record {
    cap_record hdr;           /*   0 */
    ie_number number6c;       /*  16 */
    ie_number number70;       /*  24 */
    ie_user_data data7e;      /*  32 */
    ie_prefixed_text prefixed;/*  44: element 0x02 */
    char *item12_text;        /*  64 */
    ie_display display;       /*  68: element 0x7b */
    ie_octet_run call_id;     /*  92: element 0x10 */
    int32_t reserved1;        /* 100 */
    ie_two_texts texts;       /* 104: element 0x0a */
    int32_t reserved2;        /* 124 */
    ie_octet_run run01;       /* 128: element 0x01 */
    int32_t reserved3;        /* 136 */
    uint16_t *display_wide;   /* 140: the display text in 16-bit characters */
    ie_octet_run run7c;       /* 144: element 0x7c */
    ie_word octet48;          /* 152: element 0x48 */
    ie_number number74;       /* 156 */
} rt_req_record;

/* Request of capability 70 (132 octets). */
typedef struct cap70_record {
    cap_record hdr;           /*  0 */
    code_entry_body body;     /* 16 */
} cap70_record;

/* Request of capability 81 (108 octets). */
typedef struct cap81_record {
    cap_record hdr;           /*   0 */
    item_choice_body body;    /*  16 */
    ie_user_data data7e;      /*  76 */
    ie_user_data data57;      /*  88 */
    ie_octet_run run7c;       /* 100 */
} cap81_record;

/* Positive acknowledgement of C_3PTC_CONF (32 octets and the entries). */
typedef struct c3ptc_conf_record {
    cap_record hdr;               /*  0 */
    int32_t count;                /* 16 */
    party_number_entry *entries;  /* 20 */
    ie_octet_run run7c;           /* 24 */
} c3ptc_conf_record;

/* Positive acknowledgement of capability 60 (32 octets and the entries). */
typedef struct cap60_conf_record {
    cap_record hdr;               /*  0 */
    int32_t count;                /* 16 */
    party_number_entry *entries;  /* 20 */
    int32_t reserved[2];          /* 24 */
} cap60_conf_record;

/* Positive acknowledgement of capability 58 (44 octets and the entries). */
typedef struct cap58_conf_record {
    cap_record hdr;               /*  0 */
    ie_octet_run call_id;         /* 16: element 0x10 */
    int32_t reserved;             /* 24 */
    int32_t count;                /* 28 */
    party_number_entry *entries;  /* 32 */
    ie_octet_run run7c;           /* 36 */
} cap58_conf_record;

/* Positive acknowledgement of C_3PM_CONF (44 octets and the entries; an
 * entry takes its element 0x0a only when its number begins "####"). */
typedef struct c3pm_conf_record {
    cap_record hdr;               /*  0 */
    ie_octet_run call_id;         /* 16: element 0x10 */
    int32_t reserved;             /* 24 */
    int32_t count;                /* 28 */
    number_entry *entries;        /* 32 */
    ie_octet_run run7c;           /* 36 */
} c3pm_conf_record;

/* Positive acknowledgement of C_3PMC_CONF (60 octets). */
typedef struct c3pmc_conf_record {
    cap_record hdr;           /*  0 */
    ie_octet_run call_id;     /* 16: element 0x10 */
    int32_t reserved1;        /* 24 */
    ie_party party;           /* 28 */
    int32_t reserved2;        /* 40 */
    ie_number number;         /* 44: element 0x0c */
    ie_octet_run run7c;       /* 52 */
} c3pmc_conf_record;

/* Positive acknowledgement of capability 40 (52 octets). */
typedef struct cap40_conf_record {
    cap_record hdr;           /*  0 */
    ie_octet_run call_id;     /* 16: element 0x10 */
    int32_t reserved1;        /* 24 */
    ie_party party;           /* 28 */
    int32_t reserved2;        /* 40 */
    ie_octet_run run7c;       /* 44 */
} cap40_conf_record;

/* Request C_3PCE (32 octets). */
typedef struct c3pce_record {
    cap_record hdr;           /*  0 */
    int32_t cause;            /* 16: UBIX_ABSENT when there is none */
    ie_octet_run call_id;     /* 20: element 0x10 */
    int32_t reserved;         /* 28 */
} c3pce_record;

/* Positive acknowledgement of C_RF_CONF (20 octets). */
typedef struct rf_conf_record {
    cap_record hdr;           /*  0 */
    int32_t value;            /* 16: the integer of the first element 0x49, 0 without one */
} rf_conf_record;

/* Requests of capabilities 72 and 83 (2108 octets). */
typedef struct cap72_record {
    cap_record hdr;           /*  0 */
    ie_octet_run call_id;     /* 16: element 0x10 */
    int32_t reserved1;        /* 24 */
    int32_t cause;            /* 28 */
    int32_t reserved2[7];     /* 32 */
    uint8_t area[2048];       /* 60: the call identity's octets */
} cap72_record;

/* Request of capability 73 (2072 octets). */
typedef struct cap73_record {
    cap_record hdr;           /*  0 */
    char *item19_text;        /* 16 */
    int32_t reserved;         /* 20 */
    uint8_t area[2048];       /* 24: the text */
} cap73_record;

/* Positive acknowledgements of capabilities 76 and 78 and the negative
 * acknowledgement of capability 76 (2072 octets); without causes the count
 * is 0 and the pointer null. */
typedef struct cause_list_record {
    cap_record hdr;           /*  0 */
    int32_t count;            /* 16 */
    cause_entry *entries;     /* 20 */
    uint8_t area[2048];       /* 24: the entries and their texts */
} cause_list_record;

/* Positive acknowledgement of capability 85 (2072 octets). */
typedef struct cap85_conf_record {
    cap_record hdr;           /*  0 */
    int32_t status;           /* 16: 200 */
    int32_t item48;           /* 20 */
    uint8_t reserved[2048];   /* 24 */
} cap85_conf_record;

/* ---- value query records -------------------------------------------------
 * C_VQ_REQ asks the switch for a value; the query item at offset 16 picks
 * the record form. The switch answers with C_VQ_CONF (decoded by the query
 * item of the request) and, for some items, with C_VQ_RESP records in one of
 * three layouts. Texts, octet runs and arrays of a received record lie in
 * the caller's buffer behind its fixed part. */

/* A value query with no field of its own, and a confirmation without
 * values (items 1, 5, 6, 7, 14, 17, 20 sent; items 5, 6, 14 received)
 * (20 octets). */
typedef struct vq_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16: the query item */
} vq_record;

/* ---- requests ---- */

/* Items 0, 2, 6, 8, 10 to 13, 19, 22 and 23 (24 octets). */
typedef struct vq_text_req {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    char *text;               /* 20: required */
} vq_text_req;

/* Item 3 (28 octets). */
typedef struct vq_two_texts_req {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    char *text1;              /* 20: item 0x81, required */
    char *text2;              /* 24: item 0x83, required */
} vq_two_texts_req;

/* The marker of item 4 that asks for the flag element 0x4d 0xA3. */
#define UBIX_VQ4_MARKER ((int32_t)0xAACCAACC)

/* Item 4 (28 octets). */
typedef struct vq_text_marker_req {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    char *text;               /* 20: required */
    int32_t marker;           /* 24: UBIX_VQ4_MARKER or anything else */
} vq_text_marker_req;

/* Items 15 and 18: an item code and a text (28 octets). */
typedef struct vq_code_text_req {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    int32_t code;             /* 20: item 15: the item octet less bit 7;
                                     item 18: 3 or 19 */
    char *text;               /* 24: required */
} vq_code_text_req;

/* Items 9 and 16: a call identity (32 octets). */
typedef struct vq_call_id_req {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    ie_octet_run call_id;     /* 20: count 0 (none), 2 or 4 */
    int32_t reserved;         /* 28 */
} vq_call_id_req;

/* Item 14 (52 octets). */
typedef struct vq_item14_req {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    int32_t first_code;       /* 20: 1, 3, 9 or 12 */
    int32_t second_code;      /* 24: 1, 3, 9, 12 or 19: the text's item and
                                     the bitmap's extent */
    char *text;               /* 28: required */
    int32_t wide_range;       /* 32: non-zero: `number` may reach 30, else 4 */
    int32_t number;           /* 36: UBIX_ABSENT or 0 .. 4 / 0 .. 30 */
    int32_t octet_value;      /* 40: UBIX_ABSENT or 0 .. 255 */
    int32_t bit_count;        /* 44: octets at `bits` */
    uint8_t *bits;            /* 48: one octet a bit: bits 3-6 the bitmap
                                     octet, bits 0-2 the bit in it */
} vq_item14_req;

/* ---- confirmations (C_VQ_CONF) ---- */

/* Item 0 (32 octets). */
typedef struct vq_conf0_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    int32_t code4;            /* 20 */
    int32_t code5;            /* 24 */
    int32_t code3;            /* 28 */
} vq_conf0_record;

/* Items 1 and 2 (28 octets): the flagged values of flags 0x20 and 0x40,
 * UBIX_ABSENT when the flag is clear. */
typedef struct vq_flags_conf {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    int32_t flag20;           /* 20 */
    int32_t flag40;           /* 24 */
} vq_flags_conf;

/* Item 3 (40 octets). */
typedef struct vq_conf3_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    int32_t item7;            /* 20 */
    int32_t item6;            /* 24 */
    int32_t item24;           /* 28 */
    int32_t item28;           /* 32 */
    int32_t item29;           /* 36 */
} vq_conf3_record;

/* Item 4 (28 octets). */
typedef struct vq_conf4_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    int32_t item7;            /* 20 */
    int32_t item30;           /* 24: mapped, UBIX_ABSENT when not sent */
} vq_conf4_record;

/* Item 7 (44 octets). */
typedef struct vq_conf7_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    ie_six_values values;     /* 20 */
} vq_conf7_record;

/* One entry of item 8 (36 octets). */
typedef struct vq_party_event_entry {
    ie_octet_run run;         /*  0: element 0x10 */
    int32_t reserved1;        /*  8 */
    ie_party party;           /* 12: element 0x44 */
    int32_t reserved2;        /* 24 */
    int32_t event_kind;       /* 28: element 0x47 */
    int32_t reserved3;        /* 32 */
} vq_party_event_entry;

/* Item 8 (28 octets and the entries). */
typedef struct vq_conf8_record {
    cap_record hdr;                 /*  0 */
    int32_t item;                   /* 16 */
    int32_t count;                  /* 20 */
    vq_party_event_entry *entries;  /* 24 */
} vq_conf8_record;

/* One entry of item 9 (24 octets). */
typedef struct vq_party_number_entry {
    ie_party party;           /*  0: element 0x44 */
    int32_t reserved;         /* 12 */
    ie_number number;         /* 16: element 0x0c */
} vq_party_number_entry;

/* Item 9 (28 octets and the entries). */
typedef struct vq_conf9_record {
    cap_record hdr;                  /*  0 */
    int32_t item;                    /* 16 */
    int32_t count;                   /* 20 */
    vq_party_number_entry *entries;  /* 24 */
} vq_conf9_record;

/* Item 10 (36 octets; the record is 2084 octets long). */
typedef struct vq_conf10_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    int32_t item_code;        /* 20: UBIX_ABSENT when none */
    int32_t item17;           /* 24: UBIX_ABSENT unless item 17 came */
    int32_t second_code;      /* 28: item of the value after item 17, or 0 */
    ie_value value;           /* 32: item 19's text, or the value after item 17 */
} vq_conf10_record;

/* Items 11 and 12 (24 octets). */
typedef struct vq_state_conf {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    int32_t state;            /* 20: item 11: 16 or 0; item 12: 129 or 128 */
} vq_state_conf;

/* Item 13 (32 octets; 2080 without a number). */
typedef struct vq_conf13_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    int32_t state;            /* 20: 145 with a number, else 144 */
    ie_number number;         /* 24: element 0x76 */
} vq_conf13_record;

/* Item 15 (36 octets; the record is 2084 octets long). */
typedef struct vq_conf15_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    int32_t item_code;        /* 20 */
    char *item_text;          /* 24: null when no text came */
    char *value_text;         /* 28: element 0x52, null when none */
    uint16_t *value_wide;     /* 32: its 16-bit copy */
} vq_conf15_record;

/* Item 16 (28 octets; the record is 2076 octets long). */
typedef struct vq_conf16_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    ie_octet_run run;         /* 20: element 0x7c */
} vq_conf16_record;

/* Item 17 (88 octets): the text lies inside the record. */
typedef struct vq_conf17_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    int32_t number;           /* 20 */
    char text[64];            /* 24: zero-terminated */
} vq_conf17_record;

/* One entry of item 18 (12 octets). */
typedef struct vq_flagged_text_entry {
    int32_t flags_low;        /*  0: bits 0-4 of the flags octet */
    int32_t flags_high;       /*  4: bits 5 and 6 */
    char *text;               /*  8 */
} vq_flagged_text_entry;

#define UBIX_VQ18_ENTRIES 200

/* Item 18 (2444 octets; the record is 4492 octets long). */
typedef struct vq_conf18_record {
    cap_record hdr;           /*   0 */
    int32_t item;             /*  16 */
    int32_t item_code;        /*  20 */
    ie_value value;           /*  24 */
    ie_value second_value;    /*  28 */
    int32_t item7;            /*  32 */
    int32_t item24;           /*  36 */
    int32_t count;            /*  40: -1 until the count element is read */
    vq_flagged_text_entry entries[UBIX_VQ18_ENTRIES];  /* 44 */
} vq_conf18_record;

/* Item 19 (36 octets; the record is 2084 octets long). */
typedef struct vq_conf19_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    int32_t state4;           /* 20: 0x81 or 0x80 */
    int32_t state8;           /* 24: 0x91 or 0x90 */
    int32_t state16;          /* 28: 0xA1 or 0xA0 */
    int32_t state32;          /* 32: 0xB1 or 0xB0 */
} vq_conf19_record;

/* Item 20 (48 octets). */
typedef struct vq_conf20_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    int32_t code8;            /* 20 */
    ie_six_values values;     /* 24 */
} vq_conf20_record;

/* One entry of item 22 (44 octets). */
typedef struct vq_item22_entry {
    char *text1;              /*  0: element 0x54 of first octet 1 */
    int32_t item38;           /*  4 */
    char *text2;              /*  8 */
    char *text3;              /* 12 */
    char *text4;              /* 16 */
    int32_t item31;           /* 20 */
    int32_t item33;           /* 24 */
    int32_t item32;           /* 28 */
    int32_t item34;           /* 32 */
    int32_t item35;           /* 36 */
    int32_t item36;           /* 40 */
} vq_item22_entry;

/* Item 22 (32 octets and the entries; the record is 2080 octets long). */
typedef struct vq_conf22_record {
    cap_record hdr;             /*  0 */
    int32_t item;               /* 16 */
    int32_t item30;             /* 20: mapped */
    int32_t count;              /* 24 */
    vq_item22_entry *entries;   /* 28: null when count is not positive */
} vq_conf22_record;

/* Item 23 (52 octets; the record is 2100 octets long). */
typedef struct vq_conf23_record {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16 */
    ie_octet_run run;         /* 20: element 0x10 */
    int32_t reserved;         /* 28 */
    int32_t selection;        /* 32: 0 to 4 */
    char *item3_text;         /* 36 */
    char *item19_text;        /* 40 */
    int32_t item56;           /* 44 */
    int32_t item59;           /* 48 */
} vq_conf23_record;

/* ---- responses (C_VQ_RESP) ---- */

#define UBIX_VQ_VALUES 8

/* Value list, item 14 (40 octets and the arrays). */
typedef struct vq_value_list {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16: 14 */
    int32_t count;            /* 20: values received */
    int32_t item_row;         /* 24: the row of value kinds the request chose */
    uint8_t *codes;           /* 28: UBIX_VQ_VALUES value codes */
    ie_value *values;         /* 32: a number, or a pointer to a text */
    uint16_t **texts;         /* 36: 16-bit copies of the texts, null for numbers */
} vq_value_list;

/* One entry of an item list (20 octets). */
typedef struct vq_item_entry {
    char *item3_text;         /*  0 */
    char *item19_text;        /*  4 */
    int32_t item46_bit0;      /*  8: UBIX_ABSENT when item 46 is 0 or not sent */
    int32_t item46_rest;      /* 12: item 46 shifted right by one */
    int32_t item47;           /* 16 */
} vq_item_entry;

/* Item list, item 6 (32 octets and the entries). */
typedef struct vq_item_list {
    cap_record hdr;           /*  0 */
    int32_t item;             /* 16: 6 */
    int32_t count;            /* 20 */
    vq_item_entry *entries;   /* 24 */
    char *first_text;         /* 28: the first entry's item-3 text */
} vq_item_list;

/* One entry of a call identity list (12 octets). */
typedef struct vq_call_id_entry {
    ie_octet_run run;         /*  0: element 0x10 */
    int32_t reserved;         /*  8: 0 */
} vq_call_id_entry;

/* Call identity list, item 5 (28 octets and the entries). */
typedef struct vq_call_id_list {
    cap_record hdr;              /*  0 */
    int32_t item;                /* 16: 5 */
    vq_call_id_entry *entries;   /* 20 */
    int32_t count;               /* 24 */
} vq_call_id_list;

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
int ubix_rcv(int fd, void *buf, unsigned len);   /* buf aligned as a record */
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
