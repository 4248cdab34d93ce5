/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: f5796e90fbb723f162a140101de6a6bc84fea520 */

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_Kelvo_Cluster___construct, 0, 0, 1)
	ZEND_ARG_TYPE_INFO(0, name, IS_STRING, 1)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, seeds, IS_ARRAY, 1, "null")
	ZEND_ARG_TYPE_MASK(0, connect_timeout, MAY_BE_LONG|MAY_BE_DOUBLE, "0")
	ZEND_ARG_TYPE_MASK(0, command_timeout, MAY_BE_LONG|MAY_BE_DOUBLE, "0")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, persistent, _IS_BOOL, 0, "false")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, auth, IS_MIXED, 0, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, context, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster__compress, 0, 1, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_idleTime, 0, 0, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster__getKeys, 0, 0, MAY_BE_FALSE|MAY_BE_ARRAY)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster__masters, 0, 0, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster__pack, 0, 1, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster__digest arginfo_class_Kelvo_Cluster__pack

#define arginfo_class_Kelvo_Cluster__prefix arginfo_class_Kelvo_Cluster__pack

#define arginfo_class_Kelvo_Cluster__serialize arginfo_class_Kelvo_Cluster__pack

#define arginfo_class_Kelvo_Cluster__uncompress arginfo_class_Kelvo_Cluster__compress

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster__unpack, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster__unserialize arginfo_class_Kelvo_Cluster__unpack

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_acl, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_INFO(0, operation, IS_STRING, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, args, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_addAllowPatterns, 0, 0, IS_LONG, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, pattern, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_addIgnorePatterns arginfo_class_Kelvo_Cluster_addAllowPatterns

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_append, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_bgrewriteaof, 0, 1, Kelvo\\Cluster, MAY_BE_BOOL)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_wait, 0, 3, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_INFO(0, replicas, IS_LONG, 0)
	ZEND_ARG_INFO(0, timeout)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_waitaof, 0, 4, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_INFO(0, numlocal, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, numremote, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, timeout, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_bgsave, 0, 1, Kelvo\\Cluster, MAY_BE_BOOL)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, schedule, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_bitcount, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, start, IS_LONG, 0, "0")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, end, IS_LONG, 0, "-1")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, by_bit, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_bitop, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, operation, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, deskey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, srckey, IS_MIXED, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, other_keys, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_bitpos, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, bit, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, start, IS_LONG, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, end, IS_LONG, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, by_bit, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_blmove, 0, 5, Kelvo\\Cluster, MAY_BE_NULL|MAY_BE_FALSE|MAY_BE_STRING)
	ZEND_ARG_TYPE_INFO(0, srckey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dstkey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, srcpos, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, dstpos, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, timeout, IS_DOUBLE, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_blmovem, 0, 5, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, src, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dst, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, from, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, to, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, timeout, IS_DOUBLE, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_blmpop, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, timeout, IS_DOUBLE, 0)
	ZEND_ARG_TYPE_INFO(0, keys, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO(0, from, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "1")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_blpop, 0, 2, Kelvo\\Cluster, MAY_BE_NULL|MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_MASK(0, key, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_MASK(0, timeout_or_key, MAY_BE_DOUBLE|MAY_BE_STRING, NULL)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, extra_args, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_brpop, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_MASK(0, key, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_MASK(0, timeout_or_key, MAY_BE_DOUBLE|MAY_BE_STRING, NULL)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, extra_args, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_brpoplpush, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, srckey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dstkey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, timeout, IS_DOUBLE, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_bzmpop arginfo_class_Kelvo_Cluster_blmpop

#define arginfo_class_Kelvo_Cluster_bzpopmax arginfo_class_Kelvo_Cluster_brpop

#define arginfo_class_Kelvo_Cluster_bzpopmin arginfo_class_Kelvo_Cluster_brpop

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_clearLastError, 0, 0, _IS_BOOL, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_clearTransferredBytes arginfo_class_Kelvo_Cluster_clearLastError

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_client, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_INFO(0, operation, IS_STRING, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, args, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_close arginfo_class_Kelvo_Cluster_clearLastError

#define arginfo_class_Kelvo_Cluster_cluster arginfo_class_Kelvo_Cluster_client

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_clusterscan, 0, 1, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(1, iterator, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, match, IS_MIXED, 0, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "0")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, type, IS_STRING, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, slot, IS_LONG, 1, "null")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_config arginfo_class_Kelvo_Cluster_client

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_command, 0, 0, IS_MIXED, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, args, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_copy, 0, 2, Kelvo\\Cluster, MAY_BE_BOOL)
	ZEND_ARG_TYPE_INFO(0, srckey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dstkey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_dbsize, 0, 1, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_decr, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, by, IS_LONG, 0, "1")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_decrby, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_del, 0, 0, Kelvo\\Cluster, MAY_BE_BOOL|MAY_BE_LONG)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, keys, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_delex, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_delifeq arginfo_class_Kelvo_Cluster_append

#define arginfo_class_Kelvo_Cluster_discard arginfo_class_Kelvo_Cluster_clearLastError

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_dispatchEvents, 0, 0, MAY_BE_FALSE|MAY_BE_LONG)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_digest, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_dump, 0, 1, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_STRING)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_echo, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_STRING)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_INFO(0, message, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_endpointId arginfo_class_Kelvo_Cluster__getKeys

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_eval, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, script, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, args, IS_ARRAY, 0, "[]")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, num_keys, IS_LONG, 0, "0")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_eval_ro arginfo_class_Kelvo_Cluster_eval

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_evalsha, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, sha1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, args, IS_ARRAY, 0, "[]")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, num_keys, IS_LONG, 0, "0")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_evalsha_ro arginfo_class_Kelvo_Cluster_evalsha

#define arginfo_class_Kelvo_Cluster_exec arginfo_class_Kelvo_Cluster__getKeys

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_exists, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, other_keys, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_expire, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, timeout, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, mode, IS_STRING, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_expireat, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, timestamp, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_expiretime arginfo_class_Kelvo_Cluster_digest

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_flushMemory, 0, 0, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, endpointId, IS_STRING, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, db, IS_LONG, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_flushall, 0, 1, Kelvo\\Cluster, MAY_BE_BOOL)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, sync, _IS_BOOL, 1, "null")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_flushdb arginfo_class_Kelvo_Cluster_flushall

#define arginfo_class_Kelvo_Cluster_flushSlotCache arginfo_class_Kelvo_Cluster_clearLastError

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_geoadd, 0, 4, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, lng, IS_DOUBLE, 0)
	ZEND_ARG_TYPE_INFO(0, lat, IS_DOUBLE, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_STRING, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, other_triples_and_options, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_geodist, 0, 3, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_DOUBLE)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, src, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, dst, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, unit, IS_STRING, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_geohash, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_STRING, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, other_members, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_geopos, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, other_members, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_georadius, 0, 5, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, lng, IS_DOUBLE, 0)
	ZEND_ARG_TYPE_INFO(0, lat, IS_DOUBLE, 0)
	ZEND_ARG_TYPE_INFO(0, radius, IS_DOUBLE, 0)
	ZEND_ARG_TYPE_INFO(0, unit, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 0, "[]")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_georadius_ro arginfo_class_Kelvo_Cluster_georadius

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_georadiusbymember, 0, 4, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, radius, IS_DOUBLE, 0)
	ZEND_ARG_TYPE_INFO(0, unit, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 0, "[]")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_georadiusbymember_ro arginfo_class_Kelvo_Cluster_georadiusbymember

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_geosearch, 0, 4, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_MASK(0, position, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_MASK(0, shape, MAY_BE_LONG|MAY_BE_DOUBLE|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_INFO(0, unit, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 0, "[]")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_geosearchstore, 0, 5, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, dstkey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, srckey, IS_MIXED, 0)
	ZEND_ARG_TYPE_MASK(0, position, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_MASK(0, shape, MAY_BE_LONG|MAY_BE_DOUBLE|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_INFO(0, unit, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 0, "[]")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_gcra, 0, 4, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, max_burst, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, requests_per_period, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, period, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, tokens, IS_LONG, 0, "0")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_get arginfo_class_Kelvo_Cluster_digest

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_getWithMeta, 0, 1, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_getbit, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, idx, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_getex arginfo_class_Kelvo_Cluster_delex

#define arginfo_class_Kelvo_Cluster_getdel arginfo_class_Kelvo_Cluster_digest

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_getDbNum, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_getLastError, 0, 0, IS_STRING, 1)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_getMode, 0, 0, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, masked, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_getOption, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, option, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_getTransferredBytes arginfo_class_Kelvo_Cluster__getKeys

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_getrange, 0, 3, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_STRING)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, start, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, end, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_getset arginfo_class_Kelvo_Cluster_append

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_hdel, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, members, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_hexists, 0, 2, Kelvo\\Cluster, MAY_BE_BOOL)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_hexpire, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, ttl, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, fields, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, mode, IS_STRING, 1, "null")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_hpexpire arginfo_class_Kelvo_Cluster_hexpire

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_hexpireat, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, time, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, fields, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, mode, IS_STRING, 1, "null")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_hpexpireat arginfo_class_Kelvo_Cluster_hexpireat

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_httl, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, fields, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_hpttl arginfo_class_Kelvo_Cluster_httl

#define arginfo_class_Kelvo_Cluster_hexpiretime arginfo_class_Kelvo_Cluster_httl

#define arginfo_class_Kelvo_Cluster_hpexpiretime arginfo_class_Kelvo_Cluster_httl

#define arginfo_class_Kelvo_Cluster_hpersist arginfo_class_Kelvo_Cluster_httl

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_hget, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_hgetall arginfo_class_Kelvo_Cluster_getWithMeta

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_hgetWithMeta, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, hash, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_hincrby, 0, 3, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_hincrbyfloat, 0, 3, Kelvo\\Cluster, MAY_BE_BOOL|MAY_BE_DOUBLE)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_DOUBLE, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_hkeys arginfo_class_Kelvo_Cluster_getWithMeta

#define arginfo_class_Kelvo_Cluster_hlen arginfo_class_Kelvo_Cluster_digest

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_hmget, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, members, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_hgetdel arginfo_class_Kelvo_Cluster_httl

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_hmset, 0, 2, Kelvo\\Cluster, MAY_BE_BOOL)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, members, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_hrandfield, 0, 1, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_STRING|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_hscan, 0, 2, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(1, iterator, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, match, IS_MIXED, 0, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "0")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_hset, 0, 1, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, keys_and_vals, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_hsetex, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, fields, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, expiry, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_hsetnx, 0, 3, Kelvo\\Cluster, MAY_BE_BOOL)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_hstrlen, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_hgetex arginfo_class_Kelvo_Cluster_hsetex

#define arginfo_class_Kelvo_Cluster_hvals arginfo_class_Kelvo_Cluster_getWithMeta

#define arginfo_class_Kelvo_Cluster_incr arginfo_class_Kelvo_Cluster_decr

#define arginfo_class_Kelvo_Cluster_incrby arginfo_class_Kelvo_Cluster_decrby

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_incrbyfloat, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_DOUBLE, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_increx, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_MASK(0, increment, MAY_BE_LONG|MAY_BE_DOUBLE|MAY_BE_STRING|MAY_BE_NULL, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_info, 0, 1, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, sections, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_invalidateSlotCaches arginfo_class_Kelvo_Cluster_clearLastError

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_keys, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, pattern, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_lastMemoryFlush, 0, 0, MAY_BE_FALSE|MAY_BE_DOUBLE)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, endpointId, IS_STRING, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, db, IS_LONG, 1, "null")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_lastsave arginfo_class_Kelvo_Cluster_dbsize

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_lcs, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_lindex, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, index, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_linsert, 0, 4, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, pos, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, pivot, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_listen, 0, 1, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO(0, callback, IS_CALLABLE, 1)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_llen arginfo_class_Kelvo_Cluster_digest

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_lmove, 0, 4, Kelvo\\Cluster, MAY_BE_NULL|MAY_BE_FALSE|MAY_BE_STRING)
	ZEND_ARG_TYPE_INFO(0, srckey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dstkey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, srcpos, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, dstpos, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_lmovem, 0, 4, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, src, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dst, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, from, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, to, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_lmpop, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, keys, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO(0, from, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "1")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_lpop, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "1")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_lpos, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_lpush arginfo_class_Kelvo_Cluster_hdel

#define arginfo_class_Kelvo_Cluster_lpushx arginfo_class_Kelvo_Cluster_hdel

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_lrange, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, start, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, end, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_lrem, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "0")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_lset, 0, 3, Kelvo\\Cluster, MAY_BE_BOOL)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, index, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_ltrim arginfo_class_Kelvo_Cluster_lrange

#define arginfo_class_Kelvo_Cluster_maxMemory arginfo_class_Kelvo_Cluster_idleTime

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_mget, 0, 1, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, keys, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_mset, 0, 1, Kelvo\\Cluster, MAY_BE_BOOL|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, kvals, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_msetnx arginfo_class_Kelvo_Cluster_mset

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_multi, 0, 0, Kelvo\\Cluster, MAY_BE_BOOL)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, mode, IS_LONG, 0, "Kelvo\\Kelvo::MULTI")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_move arginfo_class_Kelvo_Cluster_lindex

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_object, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, subcommand, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_onFlushed arginfo_class_Kelvo_Cluster_listen

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_onInvalidated, 0, 1, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO(0, callback, IS_CALLABLE, 1)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, pattern, IS_STRING, 1, "null")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_persist arginfo_class_Kelvo_Cluster_digest

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_pexpire, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, timeout, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_pexpireat arginfo_class_Kelvo_Cluster_expireat

#define arginfo_class_Kelvo_Cluster_pexpiretime arginfo_class_Kelvo_Cluster_digest

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_pfadd, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, elements, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_pfcount, 0, 1, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_pfmerge, 0, 2, Kelvo\\Cluster, MAY_BE_BOOL)
	ZEND_ARG_TYPE_INFO(0, dstkey, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, srckeys, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_ping, 0, 1, Kelvo\\Cluster, MAY_BE_BOOL|MAY_BE_STRING)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, message, IS_STRING, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_psetex, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, expire, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_psubscribe, 0, 2, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO(0, patterns, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO(0, callback, IS_CALLABLE, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_pttl arginfo_class_Kelvo_Cluster_digest

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_publish, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, channel, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, message, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_pubsub arginfo_class_Kelvo_Cluster_client

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_punsubscribe, 0, 0, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, patterns, IS_ARRAY, 0, "[]")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_randomkey, 0, 1, Kelvo\\Cluster, MAY_BE_BOOL|MAY_BE_STRING)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_rawCommand, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_INFO(0, cmd, IS_STRING, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, args, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_rename, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, old_name, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, new_name, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_renamenx arginfo_class_Kelvo_Cluster_rename

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_restore, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, ttl, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_role, 0, 1, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_rpop arginfo_class_Kelvo_Cluster_lpop

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_rpoplpush, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, srckey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dstkey, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_rpush arginfo_class_Kelvo_Cluster_hdel

#define arginfo_class_Kelvo_Cluster_rpushx arginfo_class_Kelvo_Cluster_hdel

#define arginfo_class_Kelvo_Cluster_sadd arginfo_class_Kelvo_Cluster_hdel

#define arginfo_class_Kelvo_Cluster_save arginfo_class_Kelvo_Cluster_bgrewriteaof

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_scan, 0, 2, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(1, iterator, IS_MIXED, 0)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, match, IS_MIXED, 0, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "0")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, type, IS_STRING, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_fullscan, 0, 0, Generator, MAY_BE_FALSE)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, match, IS_MIXED, 0, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "0")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, type, IS_STRING, 1, "null")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_scard arginfo_class_Kelvo_Cluster_digest

#define arginfo_class_Kelvo_Cluster_script arginfo_class_Kelvo_Cluster_acl

#define arginfo_class_Kelvo_Cluster_sdiff arginfo_class_Kelvo_Cluster_exists

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_sdiffcard, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, keys, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_sdiffstore, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dst, IS_MIXED, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, other_keys, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_select, 0, 1, Kelvo\\Cluster, MAY_BE_BOOL|MAY_BE_STRING)
	ZEND_ARG_TYPE_INFO(0, db, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_set, 0, 2, Kelvo\\Cluster, MAY_BE_BOOL|MAY_BE_STRING)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_setOption, 0, 2, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO(0, option, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_setbit, 0, 3, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, pos, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_LONG, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_setex arginfo_class_Kelvo_Cluster_psetex

#define arginfo_class_Kelvo_Cluster_setnx arginfo_class_Kelvo_Cluster_append

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_setrange, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, index, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_sinter arginfo_class_Kelvo_Cluster_exists

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_sintercard, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, keys, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, limit, IS_LONG, 0, "0")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_sinterstore arginfo_class_Kelvo_Cluster_sdiffstore

#define arginfo_class_Kelvo_Cluster_sismember arginfo_class_Kelvo_Cluster_hexists

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_slowlog, 0, 2, Kelvo\\Cluster, MAY_BE_BOOL|MAY_BE_LONG|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_MASK(0, key_or_address, MAY_BE_STRING|MAY_BE_ARRAY, NULL)
	ZEND_ARG_TYPE_INFO(0, operation, IS_STRING, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, args, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_smembers arginfo_class_Kelvo_Cluster_getWithMeta

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_smismember, 0, 1, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, members, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_smove, 0, 3, Kelvo\\Cluster, MAY_BE_BOOL)
	ZEND_ARG_TYPE_INFO(0, srckey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dstkey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_sort arginfo_class_Kelvo_Cluster_delex

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_sort_ro, 0, 1, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 0, "[]")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_spop arginfo_class_Kelvo_Cluster_lpop

#define arginfo_class_Kelvo_Cluster_srandmember arginfo_class_Kelvo_Cluster_lpop

#define arginfo_class_Kelvo_Cluster_srem arginfo_class_Kelvo_Cluster_hdel

#define arginfo_class_Kelvo_Cluster_sscan arginfo_class_Kelvo_Cluster_hscan

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_ssubscribe, 0, 2, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO(0, channels, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO(0, callback, IS_CALLABLE, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_stats arginfo_class_Kelvo_Cluster__masters

#define arginfo_class_Kelvo_Cluster_strlen arginfo_class_Kelvo_Cluster_digest

#define arginfo_class_Kelvo_Cluster_subscribe arginfo_class_Kelvo_Cluster_ssubscribe

#define arginfo_class_Kelvo_Cluster_sunion arginfo_class_Kelvo_Cluster_exists

#define arginfo_class_Kelvo_Cluster_sunioncard arginfo_class_Kelvo_Cluster_sdiffcard

#define arginfo_class_Kelvo_Cluster_sunionstore arginfo_class_Kelvo_Cluster_sdiffstore

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_sunsubscribe, 0, 0, _IS_BOOL, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, channels, IS_ARRAY, 0, "[]")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_time arginfo_class_Kelvo_Cluster_role

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_touch, 0, 0, IS_MIXED, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, keys, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_ttl arginfo_class_Kelvo_Cluster_digest

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_type, 0, 1, Kelvo\\Cluster, MAY_BE_BOOL|MAY_BE_LONG|MAY_BE_STRING)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_unlink arginfo_class_Kelvo_Cluster_touch

#define arginfo_class_Kelvo_Cluster_unsubscribe arginfo_class_Kelvo_Cluster_sunsubscribe

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_unwatch, 0, 0, Kelvo\\Cluster, MAY_BE_BOOL)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_vadd, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, values, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO(0, element, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_vcard arginfo_class_Kelvo_Cluster_digest

#define arginfo_class_Kelvo_Cluster_vdim arginfo_class_Kelvo_Cluster_digest

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_vemb, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, raw, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_vgetattr arginfo_class_Kelvo_Cluster_vemb

#define arginfo_class_Kelvo_Cluster_vinfo arginfo_class_Kelvo_Cluster_digest

#define arginfo_class_Kelvo_Cluster_vismember arginfo_class_Kelvo_Cluster_hget

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_vlinks, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, withscores, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_vrandmember, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "0")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_vrange, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, min, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, max, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "-1")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_vrem arginfo_class_Kelvo_Cluster_hget

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_vsetattr, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
	ZEND_ARG_TYPE_MASK(0, attributes, MAY_BE_ARRAY|MAY_BE_STRING, NULL)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_vsim, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_watch, 0, 1, Kelvo\\Cluster, MAY_BE_BOOL)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, other_keys, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_xack, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, group, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, ids, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_xnack, 0, 4, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, group, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, mode, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, ids, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_xackdel, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, group, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, ids, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, mode, IS_STRING, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_xadd, 0, 3, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_STRING)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, id, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, values, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, maxlen, IS_LONG, 0, "0")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, approx, _IS_BOOL, 0, "false")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, nomkstream, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_xautoclaim, 0, 5, Kelvo\\Cluster, MAY_BE_BOOL|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, group, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, consumer, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, min_idle, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, start, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "-1")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, justid, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_xclaim, 0, 6, Kelvo\\Cluster, MAY_BE_BOOL|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, group, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, consumer, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, min_idle, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, ids, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO(0, options, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_xdel, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, ids, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_xdelex, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, ids, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, mode, IS_STRING, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_xgroup, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, operation, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, key, IS_MIXED, 0, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, group, IS_STRING, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, id_or_consumer, IS_STRING, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, mkstream, _IS_BOOL, 0, "false")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, entries_read, IS_LONG, 0, "-2")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_xinfo, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, operation, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, arg1, IS_STRING, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, arg2, IS_STRING, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "-1")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_xlen arginfo_class_Kelvo_Cluster_pfcount

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_xpending, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, group, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, start, IS_STRING, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, end, IS_STRING, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "-1")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, consumer, IS_STRING, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, idle, IS_LONG, 0, "0")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_xrange, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, start, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, end, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "-1")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_xread, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, streams, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "-1")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, block, IS_LONG, 0, "-1")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_xreadgroup, 0, 3, Kelvo\\Cluster, MAY_BE_BOOL|MAY_BE_ARRAY|MAY_BE_NULL)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, consumer, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, streams, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "1")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, block, IS_LONG, 0, "1")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_xrevrange, 0, 3, Kelvo\\Cluster, MAY_BE_BOOL|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, end, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, start, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "-1")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_xtrim, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, threshold, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, approx, _IS_BOOL, 0, "false")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, minid, _IS_BOOL, 0, "false")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, limit, IS_LONG, 0, "-1")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_zadd, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, score_or_options, IS_MIXED, 0)
	ZEND_ARG_VARIADIC_TYPE_INFO(0, more_scores_and_mems, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_zcard arginfo_class_Kelvo_Cluster_digest

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_zcount, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, start, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, end, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_zdiff arginfo_class_Kelvo_Cluster_sdiffcard

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_zdiffstore, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, dstkey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, keys, IS_ARRAY, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_zincrby, 0, 3, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_DOUBLE)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, score, IS_DOUBLE, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_zinter, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, keys, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, weights, IS_ARRAY, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_zintercard arginfo_class_Kelvo_Cluster_sintercard

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_zinterstore, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, dstkey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, keys, IS_ARRAY, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, weights, IS_ARRAY, 1, "null")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_zlexcount, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, min, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, max, IS_STRING, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_zmpop arginfo_class_Kelvo_Cluster_lmpop

#define arginfo_class_Kelvo_Cluster_zmscore arginfo_class_Kelvo_Cluster_smismember

#define arginfo_class_Kelvo_Cluster_zpopmax arginfo_class_Kelvo_Cluster_lpop

#define arginfo_class_Kelvo_Cluster_zpopmin arginfo_class_Kelvo_Cluster_lpop

#define arginfo_class_Kelvo_Cluster_zrandmember arginfo_class_Kelvo_Cluster_delex

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_zrange, 0, 3, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, start, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, end, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_zrangebylex, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, min, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, max, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, offset, IS_LONG, 0, "-1")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "-1")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_zrangebyscore, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_MASK(0, start, MAY_BE_LONG|MAY_BE_STRING, NULL)
	ZEND_ARG_TYPE_MASK(0, end, MAY_BE_LONG|MAY_BE_STRING, NULL)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_zrangestore, 0, 4, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG)
	ZEND_ARG_TYPE_INFO(0, dstkey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, srckey, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, start, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, end, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_zrank, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_LONG|MAY_BE_ARRAY)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, rank, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, withscore, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_zrem arginfo_class_Kelvo_Cluster_geopos

#define arginfo_class_Kelvo_Cluster_zremrangebylex arginfo_class_Kelvo_Cluster_zlexcount

#define arginfo_class_Kelvo_Cluster_zremrangebyrank arginfo_class_Kelvo_Cluster_lrange

#define arginfo_class_Kelvo_Cluster_zremrangebyscore arginfo_class_Kelvo_Cluster_zcount

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_zrevrange, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, start, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO(0, end, IS_LONG, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, options, IS_MIXED, 0, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_zrevrangebylex, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, max, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO(0, min, IS_STRING, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, offset, IS_LONG, 0, "-1")
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, count, IS_LONG, 0, "-1")
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_zrevrangebyscore arginfo_class_Kelvo_Cluster_zrangebyscore

#define arginfo_class_Kelvo_Cluster_zrevrank arginfo_class_Kelvo_Cluster_zrank

#define arginfo_class_Kelvo_Cluster_zscan arginfo_class_Kelvo_Cluster_hscan

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(arginfo_class_Kelvo_Cluster_zscore, 0, 2, Kelvo\\Cluster, MAY_BE_FALSE|MAY_BE_DOUBLE)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, member, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_zunion arginfo_class_Kelvo_Cluster_zinter

#define arginfo_class_Kelvo_Cluster_zunionstore arginfo_class_Kelvo_Cluster_zinterstore

#define arginfo_class_Kelvo_Cluster_FullscanGenerator_current arginfo_class_Kelvo_Cluster_getDbNum

#define arginfo_class_Kelvo_Cluster_FullscanGenerator_key arginfo_class_Kelvo_Cluster_getDbNum

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_FullscanGenerator_next, 0, 0, IS_VOID, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_FullscanGenerator_valid arginfo_class_Kelvo_Cluster_clearLastError

#define arginfo_class_Kelvo_Cluster_FullscanGenerator_rewind arginfo_class_Kelvo_Cluster_FullscanGenerator_next

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_FullscanGenerator_send, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_class_Kelvo_Cluster_FullscanGenerator_throw, 0, 1, IS_MIXED, 0)
	ZEND_ARG_OBJ_INFO(0, exception, Throwable, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_Kelvo_Cluster_FullscanGenerator_getReturn arginfo_class_Kelvo_Cluster_getDbNum


ZEND_METHOD(Kelvo_Cluster, __construct);
/* Each declaration names the handler that the method-table entry of the same name binds. This
   one's arginfo takes one required string and declares a string return. _uncompress is bound to
   the very same arginfo, so editing one signature edits both. */
ZEND_METHOD(Kelvo_Cluster, _compress);
/* Takes no arguments and is declared to return int. The static maxMemory entry reuses this
   arginfo, so the two signatures cannot drift apart. */
ZEND_METHOD(Kelvo_Cluster, idleTime);
/* Takes no parameters and is declared false|array. endpointId, exec and getTransferredBytes are
   bound to this same arginfo, so a change to its return type reaches all four methods. */
ZEND_METHOD(Kelvo_Cluster, _getKeys);
/* Takes no parameters and declares a plain array return. The static stats entry shares this
   arginfo. */
ZEND_METHOD(Kelvo_Cluster, _masters);
/* Takes one required mixed value and is declared to return string. _digest, _prefix and _serialize
   reuse this arginfo through #define aliases, so all four accept any value and promise a string. */
ZEND_METHOD(Kelvo_Cluster, _pack);
/* Bound to the _pack arginfo: one required mixed value, string return. */
ZEND_METHOD(Kelvo_Cluster, _digest);
/* Same arginfo as _pack. The value parameter is declared mixed rather than string, so the declared
   type places no limit on what the handler receives. */
ZEND_METHOD(Kelvo_Cluster, _prefix);
/* Also bound to the _pack arginfo. */
ZEND_METHOD(Kelvo_Cluster, _serialize);
/* Reuses the _compress arginfo: one required string in, string out. */
ZEND_METHOD(Kelvo_Cluster, _uncompress);
/* Takes one required string and is declared to return mixed. _unserialize is an alias of this
   arginfo. */
ZEND_METHOD(Kelvo_Cluster, _unpack);
/* Shares the _unpack arginfo. */
ZEND_METHOD(Kelvo_Cluster, _unserialize);
/* Requires key_or_address (string or array) and an operation string. Any further arguments are
   variadic and declared string. script is bound to this same arginfo. */
ZEND_METHOD(Kelvo_Cluster, acl);
/* Has no required argument: it takes any number of string patterns and declares an int return.
   addIgnorePatterns aliases this arginfo. */
ZEND_METHOD(Kelvo_Cluster, addAllowPatterns);
/* Has the same signature as addAllowPatterns through the alias. */
ZEND_METHOD(Kelvo_Cluster, addIgnorePatterns);
/* Takes two required mixed arguments, key and value, and is declared mixed. delifeq, getset and
   setnx reuse this arginfo, so they all take exactly a key and a value. */
ZEND_METHOD(Kelvo_Cluster, append);
/* Requires only key_or_address and may return the Cluster object or a bool. save is bound to this
   arginfo. */
ZEND_METHOD(Kelvo_Cluster, bgrewriteaof);
/* Three arguments are required. timeout is declared with ZEND_ARG_INFO and so carries no type at
   all, unlike replicas, which must be int. The return may be the Cluster object, false or int. */
ZEND_METHOD(Kelvo_Cluster, wait);
/* All four parameters are required, and numlocal, numremote and timeout are ints. Declared to
   return the Cluster object, false or array. */
ZEND_METHOD(Kelvo_Cluster, waitaof);
/* One argument is required. schedule is an optional bool declared with default false. */
ZEND_METHOD(Kelvo_Cluster, bgsave);
/* Only the key is required. start 0, end -1 and by_bit false are the declared defaults: reflection
   reports them, and a named-argument call that skips one of these parameters gets that value. */
ZEND_METHOD(Kelvo_Cluster, bitcount);
/* Three mixed arguments are required: operation, deskey and srckey. other_keys is variadic, so
   more source keys can follow. */
ZEND_METHOD(Kelvo_Cluster, bitop);
/* key and bit are required. start and end are nullable ints defaulting to null, so an omitted
   bound stays distinguishable from 0. by_bit defaults to false. */
ZEND_METHOD(Kelvo_Cluster, bitpos);
/* All five arguments are required. timeout is float and the two positions are strings. The return
   may be the Cluster object, null, false or string. */
ZEND_METHOD(Kelvo_Cluster, blmove);
/* Takes the same five required arguments as blmove, but is declared mixed and adds a nullable
   options array. */
ZEND_METHOD(Kelvo_Cluster, blmovem);
/* timeout (float), keys (array) and from (string) are required, and count defaults to 1. bzmpop is
   bound to this arginfo. */
ZEND_METHOD(Kelvo_Cluster, blmpop);
/* key may be a string or an array. The second parameter accepts float or string, so it can hold a
   timeout or another key. Extra arguments are variadic mixed. The declared return includes the
   Cluster object, null, false and array. */
ZEND_METHOD(Kelvo_Cluster, blpop);
/* Has the same parameters as blpop but its own arginfo, which declares a mixed return. bzpopmax
   and bzpopmin reuse this one, not blpop's. */
ZEND_METHOD(Kelvo_Cluster, brpop);
/* All three arguments are required, and timeout is declared float. */
ZEND_METHOD(Kelvo_Cluster, brpoplpush);
/* Bound to the blmpop arginfo, so count defaults to 1 here too. */
ZEND_METHOD(Kelvo_Cluster, bzmpop);
/* Bound to the brpop arginfo, not blpop's, so its declared return is mixed. */
ZEND_METHOD(Kelvo_Cluster, bzpopmax);
/* Same arginfo as bzpopmax. */
ZEND_METHOD(Kelvo_Cluster, bzpopmin);
/* Takes no parameters and is declared bool. clearTransferredBytes, close, discard, flushSlotCache,
   the static invalidateSlotCaches and FullscanGenerator::valid reuse it, so seven methods hang on
   this one signature. */
ZEND_METHOD(Kelvo_Cluster, clearLastError);
/* Bound to clearLastError's arginfo. */
ZEND_METHOD(Kelvo_Cluster, clearTransferredBytes);
/* key_or_address and operation are required, and args are variadic mixed, whereas acl's are
   strings. cluster, config and pubsub share this arginfo. */
ZEND_METHOD(Kelvo_Cluster, client);
/* Uses the clearLastError arginfo: no arguments, bool. */
ZEND_METHOD(Kelvo_Cluster, close);
/* Uses the client arginfo: target, operation string, variadic mixed. */
ZEND_METHOD(Kelvo_Cluster, cluster);
/* Only iterator is required, and it is passed by reference (the leading 1 in its
   ZEND_ARG_TYPE_INFO), so the engine binds the caller's variable and the handler can write it
   back. match, count 0, type and slot are optional, and slot is a nullable int. */
ZEND_METHOD(Kelvo_Cluster, clusterscan);
/* Uses the client arginfo. */
ZEND_METHOD(Kelvo_Cluster, config);
/* Has no required argument: every argument is variadic mixed. */
ZEND_METHOD(Kelvo_Cluster, command);
/* srckey and dstkey are required. options is a nullable array defaulting to null. */
ZEND_METHOD(Kelvo_Cluster, copy);
/* key_or_address is required, and the return is declared Cluster|false|int. lastsave reuses this
   arginfo. */
ZEND_METHOD(Kelvo_Cluster, dbsize);
/* by defaults to 1. incr shares this arginfo, so incr accepts the same optional by. */
ZEND_METHOD(Kelvo_Cluster, decr);
/* Both arguments are required and value is int. incrby shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, decrby);
/* Has no required arguments because keys is variadic, so del() with nothing passes the engine's
   arity check. The return may be the Cluster object, bool or int. */
ZEND_METHOD(Kelvo_Cluster, del);
/* key is required and options is a nullable array. getex, sort and zrandmember share this arginfo. */
ZEND_METHOD(Kelvo_Cluster, delex);
/* Uses the append arginfo: exactly key and value. */
ZEND_METHOD(Kelvo_Cluster, delifeq);
/* Uses the clearLastError arginfo. */
ZEND_METHOD(Kelvo_Cluster, discard);
/* Takes no parameters and is declared false|int, under an arginfo of its own. */
ZEND_METHOD(Kelvo_Cluster, dispatchEvents);
/* Takes one required mixed key and returns mixed. This is the most reused arginfo in the class:
   expiretime, get, getdel, hlen, llen, persist, pexpiretime, pttl, scard, strlen, ttl, vcard,
   vdim, vinfo and zcard all alias it. */
ZEND_METHOD(Kelvo_Cluster, digest);
/* Takes one key and may return the Cluster object, false or string. */
ZEND_METHOD(Kelvo_Cluster, dump);
/* key_or_address and a message string are both required. */
ZEND_METHOD(Kelvo_Cluster, echo);
/* Uses the _getKeys arginfo: no parameters, false|array. */
ZEND_METHOD(Kelvo_Cluster, endpointId);
/* Only script is required. args defaults to an empty array and num_keys to 0. eval_ro aliases this
   arginfo. */
ZEND_METHOD(Kelvo_Cluster, eval);
/* Uses the eval arginfo. */
ZEND_METHOD(Kelvo_Cluster, eval_ro);
/* Has the same shape as eval under its own arginfo, with sha1 as the first parameter. evalsha_ro
   aliases it. */
ZEND_METHOD(Kelvo_Cluster, evalsha);
/* Uses the evalsha arginfo. */
ZEND_METHOD(Kelvo_Cluster, evalsha_ro);
/* Uses the _getKeys arginfo, so it is declared false|array. */
ZEND_METHOD(Kelvo_Cluster, exec);
/* key is required and other_keys is variadic. sdiff, sinter and sunion share this arginfo, so each
   needs at least one key. */
ZEND_METHOD(Kelvo_Cluster, exists);
/* key and an int timeout are required. mode is a nullable string defaulting to null. */
ZEND_METHOD(Kelvo_Cluster, expire);
/* key and an int timestamp are required. pexpireat shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, expireat);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, expiretime);
/* Registered static in the method table, so it runs without an instance. Both parameters are
   optional and nullable (endpointId ?string, db ?int), and it is declared bool. */
ZEND_METHOD(Kelvo_Cluster, flushMemory);
/* key_or_address is required. sync is ?bool defaulting to null, giving three states: omitted/null,
   true and false. flushdb shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, flushall);
/* Uses the flushall arginfo, including the three-state sync. */
ZEND_METHOD(Kelvo_Cluster, flushdb);
/* Uses the clearLastError arginfo. Unlike invalidateSlotCaches, which shares the same arginfo,
   this one is registered as an instance method. */
ZEND_METHOD(Kelvo_Cluster, flushSlotCache);
/* key, lng, lat and member are required. Any further triples or options are variadic mixed. The
   return may be the Cluster object, false or int. */
ZEND_METHOD(Kelvo_Cluster, geoadd);
/* Three arguments are required and unit is ?string. The declared return set includes float. */
ZEND_METHOD(Kelvo_Cluster, geodist);
/* key and member (string) are required. other_members is variadic and typed string. */
ZEND_METHOD(Kelvo_Cluster, geohash);
/* key and member are required and both mixed, with further members variadic. zrem shares this
   arginfo. */
ZEND_METHOD(Kelvo_Cluster, geopos);
/* Five arguments are required, and options is an array defaulting to empty. georadius_ro aliases
   this arginfo. */
ZEND_METHOD(Kelvo_Cluster, georadius);
/* Uses the georadius arginfo. */
ZEND_METHOD(Kelvo_Cluster, georadius_ro);
/* Four arguments are required, and options defaults to an empty array. georadiusbymember_ro
   aliases this arginfo. */
ZEND_METHOD(Kelvo_Cluster, georadiusbymember);
/* Uses the georadiusbymember arginfo. */
ZEND_METHOD(Kelvo_Cluster, georadiusbymember_ro);
/* Four arguments are required. position accepts string or array, and shape accepts int, float or
   array. */
ZEND_METHOD(Kelvo_Cluster, geosearch);
/* Five arguments are required, with dstkey first and srckey second. The return may be the Cluster
   object, false or int. */
ZEND_METHOD(Kelvo_Cluster, geosearchstore);
/* Four arguments are required, and tokens defaults to 0. */
ZEND_METHOD(Kelvo_Cluster, gcra);
/* Uses the digest arginfo: one mixed key, mixed return. */
ZEND_METHOD(Kelvo_Cluster, get);
/* Takes one key and is declared Cluster|false|array. hgetall, hkeys, hvals and smembers reuse this
   arginfo. */
ZEND_METHOD(Kelvo_Cluster, getWithMeta);
/* key and an int idx are required. */
ZEND_METHOD(Kelvo_Cluster, getbit);
/* Uses the delex arginfo: key plus a nullable options array. */
ZEND_METHOD(Kelvo_Cluster, getex);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, getdel);
/* Takes no parameters and is declared mixed. FullscanGenerator's current, key and getReturn reuse
   this arginfo. */
ZEND_METHOD(Kelvo_Cluster, getDbNum);
/* Takes no parameters and declares a nullable string return. */
ZEND_METHOD(Kelvo_Cluster, getLastError);
/* masked is an optional bool defaulting to false, and the return is int. */
ZEND_METHOD(Kelvo_Cluster, getMode);
/* One int option is required, and the return is mixed. */
ZEND_METHOD(Kelvo_Cluster, getOption);
/* Uses the _getKeys arginfo. */
ZEND_METHOD(Kelvo_Cluster, getTransferredBytes);
/* Three arguments are required, and the return may be the Cluster object, false or string. */
ZEND_METHOD(Kelvo_Cluster, getrange);
/* Uses the append arginfo. */
ZEND_METHOD(Kelvo_Cluster, getset);
/* key and member are required, with more members variadic. lpush, lpushx, rpush, rpushx, sadd and
   srem share this arginfo, so each needs at least one member. */
ZEND_METHOD(Kelvo_Cluster, hdel);
/* Two arguments are required, and the return is Cluster|bool. sismember shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, hexists);
/* key, an int ttl and a fields array are required, and mode is ?string. hpexpire shares this
   arginfo. */
ZEND_METHOD(Kelvo_Cluster, hexpire);
/* Uses the hexpire arginfo. */
ZEND_METHOD(Kelvo_Cluster, hpexpire);
/* key, an int time and a fields array are required. hpexpireat shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, hexpireat);
/* Uses the hexpireat arginfo. */
ZEND_METHOD(Kelvo_Cluster, hpexpireat);
/* key and a fields array are required. hpttl, hexpiretime, hpexpiretime, hpersist and hgetdel all
   share this arginfo. */
ZEND_METHOD(Kelvo_Cluster, httl);
/* Uses the httl arginfo. */
ZEND_METHOD(Kelvo_Cluster, hpttl);
/* Uses the httl arginfo. */
ZEND_METHOD(Kelvo_Cluster, hexpiretime);
/* Uses the httl arginfo. */
ZEND_METHOD(Kelvo_Cluster, hpexpiretime);
/* Uses the httl arginfo. */
ZEND_METHOD(Kelvo_Cluster, hpersist);
/* Two mixed arguments are required. vismember and vrem share this arginfo. */
ZEND_METHOD(Kelvo_Cluster, hget);
/* Uses the getWithMeta arginfo. */
ZEND_METHOD(Kelvo_Cluster, hgetall);
/* hash and member are required, and the return is Cluster|false|array. */
ZEND_METHOD(Kelvo_Cluster, hgetWithMeta);
/* Three arguments are required, and value is int. */
ZEND_METHOD(Kelvo_Cluster, hincrby);
/* value is declared float, and the return may be the Cluster object, bool or float. */
ZEND_METHOD(Kelvo_Cluster, hincrbyfloat);
/* Uses the getWithMeta arginfo. */
ZEND_METHOD(Kelvo_Cluster, hkeys);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, hlen);
/* key and a members array are required. */
ZEND_METHOD(Kelvo_Cluster, hmget);
/* Uses the httl arginfo: key plus fields array. */
ZEND_METHOD(Kelvo_Cluster, hgetdel);
/* key and a members array are required, and the return is Cluster|bool. */
ZEND_METHOD(Kelvo_Cluster, hmset);
/* options is a nullable array, and the return set includes string and array. */
ZEND_METHOD(Kelvo_Cluster, hrandfield);
/* key and iterator are required, and iterator is passed by reference. sscan and zscan share this
   arginfo. */
ZEND_METHOD(Kelvo_Cluster, hscan);
/* Only key is required and keys_and_vals is variadic mixed, so a call with just a key passes the
   arity check. */
ZEND_METHOD(Kelvo_Cluster, hset);
/* key and a fields array are required, and expiry is mixed defaulting to null. hgetex shares this
   arginfo. */
ZEND_METHOD(Kelvo_Cluster, hsetex);
/* Three arguments are required, and the return is Cluster|bool. */
ZEND_METHOD(Kelvo_Cluster, hsetnx);
/* Two arguments are required, and the return is Cluster|false|int. */
ZEND_METHOD(Kelvo_Cluster, hstrlen);
/* Uses the hsetex arginfo. */
ZEND_METHOD(Kelvo_Cluster, hgetex);
/* Uses the getWithMeta arginfo. */
ZEND_METHOD(Kelvo_Cluster, hvals);
/* Uses the decr arginfo, so by defaults to 1. */
ZEND_METHOD(Kelvo_Cluster, incr);
/* Uses the decrby arginfo. */
ZEND_METHOD(Kelvo_Cluster, incrby);
/* key is required, and value is declared float. */
ZEND_METHOD(Kelvo_Cluster, incrbyfloat);
/* Only key is required. increment accepts int, float, string or null and defaults to null, and
   options is ?array. */
ZEND_METHOD(Kelvo_Cluster, increx);
/* key_or_address is required, and sections are variadic strings. */
ZEND_METHOD(Kelvo_Cluster, info);
/* Registered static. Takes no parameters and is declared bool. */
ZEND_METHOD(Kelvo_Cluster, invalidateSlotCaches);
/* One mixed pattern is required. */
ZEND_METHOD(Kelvo_Cluster, keys);
/* Registered static. It has the same parameter list as flushMemory but its own arginfo, which
   returns false|float. */
ZEND_METHOD(Kelvo_Cluster, lastMemoryFlush);
/* Uses the dbsize arginfo. */
ZEND_METHOD(Kelvo_Cluster, lastsave);
/* key1 and key2 are required, and options is ?array. */
ZEND_METHOD(Kelvo_Cluster, lcs);
/* key and an int index are required. move shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, lindex);
/* Four arguments are required, and pos is a string. */
ZEND_METHOD(Kelvo_Cluster, linsert);
/* callback is required (count 1) yet declared nullable, so it must be passed but may be null.
   onFlushed shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, listen);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, llen);
/* Four arguments are required, with the same return set as blmove: Cluster, null, false or string. */
ZEND_METHOD(Kelvo_Cluster, lmove);
/* Four arguments are required, and options is ?array. */
ZEND_METHOD(Kelvo_Cluster, lmovem);
/* A keys array and a from string are required, and count defaults to 1. zmpop shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, lmpop);
/* key is required and count defaults to 1. rpop, spop, srandmember, zpopmax and zpopmin share this
   arginfo. */
ZEND_METHOD(Kelvo_Cluster, lpop);
/* key and value are required, and options is ?array. */
ZEND_METHOD(Kelvo_Cluster, lpos);
/* Uses the hdel arginfo. */
ZEND_METHOD(Kelvo_Cluster, lpush);
/* Uses the hdel arginfo. */
ZEND_METHOD(Kelvo_Cluster, lpushx);
/* key and int start and end are required. ltrim and zremrangebyrank share this arginfo. */
ZEND_METHOD(Kelvo_Cluster, lrange);
/* count defaults to 0, and the return is Cluster|false|int. */
ZEND_METHOD(Kelvo_Cluster, lrem);
/* Three arguments are required, with index declared int. */
ZEND_METHOD(Kelvo_Cluster, lset);
/* Uses the lrange arginfo. */
ZEND_METHOD(Kelvo_Cluster, ltrim);
/* Registered static. It uses the idleTime arginfo: no parameters, int. */
ZEND_METHOD(Kelvo_Cluster, maxMemory);
/* A keys array is required. */
ZEND_METHOD(Kelvo_Cluster, mget);
/* A kvals array is required, and the return may be the Cluster object, bool or array. msetnx
   shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, mset);
/* Uses the mset arginfo. */
ZEND_METHOD(Kelvo_Cluster, msetnx);
/* mode is an int whose default is the expression Kelvo\Kelvo::MULTI, stored as text and evaluated
   only when reflection or a named-argument call needs the default. */
ZEND_METHOD(Kelvo_Cluster, multi);
/* Uses the lindex arginfo. */
ZEND_METHOD(Kelvo_Cluster, move);
/* subcommand (string) comes before key, and both are required. */
ZEND_METHOD(Kelvo_Cluster, object);
/* Uses the listen arginfo. */
ZEND_METHOD(Kelvo_Cluster, onFlushed);
/* callback is required but nullable, and pattern is an optional ?string. */
ZEND_METHOD(Kelvo_Cluster, onInvalidated);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, persist);
/* Has its own arginfo with key and int timeout only; unlike expire, it declares no mode parameter. */
ZEND_METHOD(Kelvo_Cluster, pexpire);
/* Uses the expireat arginfo. */
ZEND_METHOD(Kelvo_Cluster, pexpireat);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, pexpiretime);
/* key and an elements array are required. */
ZEND_METHOD(Kelvo_Cluster, pfadd);
/* Takes one mixed key, with return Cluster|false|int. xlen shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, pfcount);
/* dstkey is declared string rather than mixed as most key parameters are, and srckeys is an array. */
ZEND_METHOD(Kelvo_Cluster, pfmerge);
/* key_or_address is required, and message is ?string defaulting to null. */
ZEND_METHOD(Kelvo_Cluster, ping);
/* Three arguments are required, with expire declared int. setex shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, psetex);
/* A patterns array and a callback are required, and the callback is not nullable here. */
ZEND_METHOD(Kelvo_Cluster, psubscribe);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, pttl);
/* channel is mixed, and message is a string. */
ZEND_METHOD(Kelvo_Cluster, publish);
/* Uses the client arginfo. */
ZEND_METHOD(Kelvo_Cluster, pubsub);
/* Nothing is required, and patterns defaults to an empty array. */
ZEND_METHOD(Kelvo_Cluster, punsubscribe);
/* key_or_address is required, and the return is Cluster|bool|string. */
ZEND_METHOD(Kelvo_Cluster, randomkey);
/* key_or_address and a cmd string are required, and args are variadic mixed. */
ZEND_METHOD(Kelvo_Cluster, rawCommand);
/* Two mixed names are required. renamenx shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, rename);
/* Uses the rename arginfo. */
ZEND_METHOD(Kelvo_Cluster, renamenx);
/* key, an int ttl and a string value are required, and options is ?array. */
ZEND_METHOD(Kelvo_Cluster, restore);
/* key_or_address is required, and the return is Cluster|false|array. time shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, role);
/* Uses the lpop arginfo. */
ZEND_METHOD(Kelvo_Cluster, rpop);
/* srckey and dstkey are required. */
ZEND_METHOD(Kelvo_Cluster, rpoplpush);
/* Uses the hdel arginfo. */
ZEND_METHOD(Kelvo_Cluster, rpush);
/* Uses the hdel arginfo. */
ZEND_METHOD(Kelvo_Cluster, rpushx);
/* Uses the hdel arginfo. */
ZEND_METHOD(Kelvo_Cluster, sadd);
/* Uses the bgrewriteaof arginfo. */
ZEND_METHOD(Kelvo_Cluster, save);
/* iterator (by reference) comes first and key_or_address second, and both are required. This order
   differs from clusterscan, which has no target, and from hscan, where the key comes first. */
ZEND_METHOD(Kelvo_Cluster, scan);
/* Nothing is required, and the return mask declares an instance of the Generator class or false. */
ZEND_METHOD(Kelvo_Cluster, fullscan);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, scard);
/* Uses the acl arginfo, so extra arguments are typed string. */
ZEND_METHOD(Kelvo_Cluster, script);
/* Uses the exists arginfo. */
ZEND_METHOD(Kelvo_Cluster, sdiff);
/* A keys array is required, and options is ?array. sunioncard and zdiff share this arginfo. */
ZEND_METHOD(Kelvo_Cluster, sdiffcard);
/* dst is required and other_keys is variadic. sinterstore and sunionstore share this arginfo. */
ZEND_METHOD(Kelvo_Cluster, sdiffstore);
/* An int db is required, and the return is Cluster|bool|string. */
ZEND_METHOD(Kelvo_Cluster, select);
/* key and value are required, and options is mixed defaulting to null. */
ZEND_METHOD(Kelvo_Cluster, set);
/* An int option and a mixed value are required, and the return is bool. */
ZEND_METHOD(Kelvo_Cluster, setOption);
/* Three arguments are required, with pos and value both int. */
ZEND_METHOD(Kelvo_Cluster, setbit);
/* Uses the psetex arginfo. */
ZEND_METHOD(Kelvo_Cluster, setex);
/* Uses the append arginfo. */
ZEND_METHOD(Kelvo_Cluster, setnx);
/* An int index and a mixed value are required. */
ZEND_METHOD(Kelvo_Cluster, setrange);
/* Uses the exists arginfo. */
ZEND_METHOD(Kelvo_Cluster, sinter);
/* A keys array is required, and limit defaults to 0. zintercard shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, sintercard);
/* Uses the sdiffstore arginfo. */
ZEND_METHOD(Kelvo_Cluster, sinterstore);
/* Uses the hexists arginfo. */
ZEND_METHOD(Kelvo_Cluster, sismember);
/* key_or_address and operation are required, and the return set includes bool, int and array. */
ZEND_METHOD(Kelvo_Cluster, slowlog);
/* Uses the getWithMeta arginfo. */
ZEND_METHOD(Kelvo_Cluster, smembers);
/* Only key is required, and members are variadic. zmscore shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, smismember);
/* Three arguments are required, and the return is Cluster|bool. */
ZEND_METHOD(Kelvo_Cluster, smove);
/* Uses the delex arginfo, so options is a nullable array defaulting to null. */
ZEND_METHOD(Kelvo_Cluster, sort);
/* Has its own arginfo: options is a non-nullable array defaulting to empty, unlike sort, and the
   return may be int or array. */
ZEND_METHOD(Kelvo_Cluster, sort_ro);
/* Uses the lpop arginfo. */
ZEND_METHOD(Kelvo_Cluster, spop);
/* Uses the lpop arginfo. */
ZEND_METHOD(Kelvo_Cluster, srandmember);
/* Uses the hdel arginfo. */
ZEND_METHOD(Kelvo_Cluster, srem);
/* Uses the hscan arginfo, with iterator by reference. */
ZEND_METHOD(Kelvo_Cluster, sscan);
/* A channels array and a non-nullable callback are required. subscribe shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, ssubscribe);
/* Registered static. It uses the _masters arginfo: no parameters, array. */
ZEND_METHOD(Kelvo_Cluster, stats);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, strlen);
/* Uses the ssubscribe arginfo. */
ZEND_METHOD(Kelvo_Cluster, subscribe);
/* Uses the exists arginfo. */
ZEND_METHOD(Kelvo_Cluster, sunion);
/* Uses the sdiffcard arginfo. */
ZEND_METHOD(Kelvo_Cluster, sunioncard);
/* Uses the sdiffstore arginfo. */
ZEND_METHOD(Kelvo_Cluster, sunionstore);
/* Nothing is required, and channels defaults to an empty array. unsubscribe shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, sunsubscribe);
/* Uses the role arginfo. */
ZEND_METHOD(Kelvo_Cluster, time);
/* Nothing is required and keys are variadic, with a mixed return rather than del's mask. unlink
   shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, touch);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, ttl);
/* key is required, and the return is Cluster|bool|int|string. */
ZEND_METHOD(Kelvo_Cluster, type);
/* Uses the touch arginfo. */
ZEND_METHOD(Kelvo_Cluster, unlink);
/* Uses the sunsubscribe arginfo. */
ZEND_METHOD(Kelvo_Cluster, unsubscribe);
/* Takes no parameters, with return Cluster|bool. */
ZEND_METHOD(Kelvo_Cluster, unwatch);
/* key, a values array and element are required, and options is ?array. */
ZEND_METHOD(Kelvo_Cluster, vadd);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, vcard);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, vdim);
/* key and member are required, and raw defaults to false. vgetattr shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, vemb);
/* Uses the vemb arginfo. */
ZEND_METHOD(Kelvo_Cluster, vgetattr);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, vinfo);
/* Uses the hget arginfo. */
ZEND_METHOD(Kelvo_Cluster, vismember);
/* key and member are required, and withscores defaults to false. */
ZEND_METHOD(Kelvo_Cluster, vlinks);
/* key is required, and count defaults to 0. */
ZEND_METHOD(Kelvo_Cluster, vrandmember);
/* key and string min and max are required, and count defaults to -1. */
ZEND_METHOD(Kelvo_Cluster, vrange);
/* Uses the hget arginfo. */
ZEND_METHOD(Kelvo_Cluster, vrem);
/* Three arguments are required, and attributes accepts array or string. */
ZEND_METHOD(Kelvo_Cluster, vsetattr);
/* key and member are required, and options is ?array. */
ZEND_METHOD(Kelvo_Cluster, vsim);
/* key is required and other_keys is variadic, with return Cluster|bool. */
ZEND_METHOD(Kelvo_Cluster, watch);
/* key, a group string and an ids array are required. */
ZEND_METHOD(Kelvo_Cluster, xack);
/* Four arguments are required, the mode string coming before ids, and options is ?array. */
ZEND_METHOD(Kelvo_Cluster, xnack);
/* Three arguments are required, and mode is ?string. */
ZEND_METHOD(Kelvo_Cluster, xackdel);
/* key, an id string and a values array are required. maxlen defaults to 0, and approx and
   nomkstream to false. */
ZEND_METHOD(Kelvo_Cluster, xadd);
/* Five arguments are required. count defaults to -1 and justid to false. */
ZEND_METHOD(Kelvo_Cluster, xautoclaim);
/* All six arguments are required, including options, which is a non-nullable array with no
   default. */
ZEND_METHOD(Kelvo_Cluster, xclaim);
/* key and an ids array are required. */
ZEND_METHOD(Kelvo_Cluster, xdel);
/* key and ids are required, and mode is ?string. */
ZEND_METHOD(Kelvo_Cluster, xdelex);
/* Only operation is required. key is mixed defaulting to null, group and id_or_consumer are
   ?string, mkstream is false and entries_read defaults to -2. */
ZEND_METHOD(Kelvo_Cluster, xgroup);
/* operation is required. arg1 and arg2 are ?string, and count defaults to -1. */
ZEND_METHOD(Kelvo_Cluster, xinfo);
/* Uses the pfcount arginfo. */
ZEND_METHOD(Kelvo_Cluster, xlen);
/* key and group are required. start, end and consumer are ?string, count defaults to -1 and idle
   to 0. */
ZEND_METHOD(Kelvo_Cluster, xpending);
/* Three arguments are required, and count defaults to -1. */
ZEND_METHOD(Kelvo_Cluster, xrange);
/* Only a streams array is required. count and block both default to -1. */
ZEND_METHOD(Kelvo_Cluster, xread);
/* Three arguments are required. count and block default to 1, not -1 as in xread, and the return
   set includes null. */
ZEND_METHOD(Kelvo_Cluster, xreadgroup);
/* The parameter order is key, end, start, which is reversed from xrange. The return is
   Cluster|bool|array. */
ZEND_METHOD(Kelvo_Cluster, xrevrange);
/* key and a threshold string are required. approx and minid default to false, and limit to -1. */
ZEND_METHOD(Kelvo_Cluster, xtrim);
/* key and score_or_options are required, and further scores and members are variadic mixed. */
ZEND_METHOD(Kelvo_Cluster, zadd);
/* Uses the digest arginfo. */
ZEND_METHOD(Kelvo_Cluster, zcard);
/* key, start and end are required, all mixed. zremrangebyscore shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, zcount);
/* Uses the sdiffcard arginfo. */
ZEND_METHOD(Kelvo_Cluster, zdiff);
/* dstkey and a keys array are required. */
ZEND_METHOD(Kelvo_Cluster, zdiffstore);
/* The float score sits between key and member, and all three are required. */
ZEND_METHOD(Kelvo_Cluster, zincrby);
/* A keys array is required. weights is ?array, and options is mixed defaulting to null. zunion
   shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, zinter);
/* Uses the sintercard arginfo. */
ZEND_METHOD(Kelvo_Cluster, zintercard);
/* dstkey and keys are required. zunionstore shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, zinterstore);
/* key and string min and max are required. zremrangebylex shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, zlexcount);
/* Uses the lmpop arginfo. */
ZEND_METHOD(Kelvo_Cluster, zmpop);
/* Uses the smismember arginfo. */
ZEND_METHOD(Kelvo_Cluster, zmscore);
/* Uses the lpop arginfo. */
ZEND_METHOD(Kelvo_Cluster, zpopmax);
/* Uses the lpop arginfo. */
ZEND_METHOD(Kelvo_Cluster, zpopmin);
/* Uses the delex arginfo. */
ZEND_METHOD(Kelvo_Cluster, zrandmember);
/* start and end are declared string, and options is mixed defaulting to null. */
ZEND_METHOD(Kelvo_Cluster, zrange);
/* Three arguments are required, and offset and count both default to -1. */
ZEND_METHOD(Kelvo_Cluster, zrangebylex);
/* start and end accept int or string. zrevrangebyscore shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, zrangebyscore);
/* Four arguments are required, with start and end mixed. */
ZEND_METHOD(Kelvo_Cluster, zrangestore);
/* key and rank are required, and withscore defaults to false. zrevrank shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster, zrank);
/* Uses the geopos arginfo. */
ZEND_METHOD(Kelvo_Cluster, zrem);
/* Uses the zlexcount arginfo. */
ZEND_METHOD(Kelvo_Cluster, zremrangebylex);
/* Uses the lrange arginfo. */
ZEND_METHOD(Kelvo_Cluster, zremrangebyrank);
/* Uses the zcount arginfo. */
ZEND_METHOD(Kelvo_Cluster, zremrangebyscore);
/* start and end are declared int here, whereas zrange declares them string. */
ZEND_METHOD(Kelvo_Cluster, zrevrange);
/* max comes before min, and offset and count default to -1. */
ZEND_METHOD(Kelvo_Cluster, zrevrangebylex);
/* Uses the zrangebyscore arginfo, so its parameters are still named start and end. */
ZEND_METHOD(Kelvo_Cluster, zrevrangebyscore);
/* Uses the zrank arginfo. */
ZEND_METHOD(Kelvo_Cluster, zrevrank);
/* Uses the hscan arginfo. */
ZEND_METHOD(Kelvo_Cluster, zscan);
/* key and member are required, and the return is Cluster|false|float. */
ZEND_METHOD(Kelvo_Cluster, zscore);
/* Uses the zinter arginfo. */
ZEND_METHOD(Kelvo_Cluster, zunion);
/* Uses the zinterstore arginfo. */
ZEND_METHOD(Kelvo_Cluster, zunionstore);
/* Uses the getDbNum arginfo: no parameters, mixed. */
ZEND_METHOD(Kelvo_Cluster_FullscanGenerator, current);
/* Also uses the getDbNum arginfo. */
ZEND_METHOD(Kelvo_Cluster_FullscanGenerator, key);
/* Takes no parameters and returns void. rewind shares this arginfo. */
ZEND_METHOD(Kelvo_Cluster_FullscanGenerator, next);
/* Uses the clearLastError arginfo, so it is declared bool. */
ZEND_METHOD(Kelvo_Cluster_FullscanGenerator, valid);
/* Uses the next arginfo: void, no parameters. */
ZEND_METHOD(Kelvo_Cluster_FullscanGenerator, rewind);
/* One mixed value is required, and the return is mixed. */
ZEND_METHOD(Kelvo_Cluster_FullscanGenerator, send);
/* Requires one Throwable object, which is not nullable. */
ZEND_METHOD(Kelvo_Cluster_FullscanGenerator, throw);
/* Uses the getDbNum arginfo. */
ZEND_METHOD(Kelvo_Cluster_FullscanGenerator, getReturn);


/* This table pairs each method name with its handler, arginfo and flags, and ZEND_FE_END closes
   it. Every entry is public. Only flushMemory, invalidateSlotCaches, lastMemoryFlush, maxMemory
   and stats add ZEND_ACC_STATIC, so only those are callable without an instance. */
static const zend_function_entry class_Kelvo_Cluster_methods[] = {
	ZEND_ME(Kelvo_Cluster, __construct, arginfo_class_Kelvo_Cluster___construct, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, _compress, arginfo_class_Kelvo_Cluster__compress, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, idleTime, arginfo_class_Kelvo_Cluster_idleTime, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, _getKeys, arginfo_class_Kelvo_Cluster__getKeys, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, _masters, arginfo_class_Kelvo_Cluster__masters, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, _pack, arginfo_class_Kelvo_Cluster__pack, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, _digest, arginfo_class_Kelvo_Cluster__digest, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, _prefix, arginfo_class_Kelvo_Cluster__prefix, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, _serialize, arginfo_class_Kelvo_Cluster__serialize, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, _uncompress, arginfo_class_Kelvo_Cluster__uncompress, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, _unpack, arginfo_class_Kelvo_Cluster__unpack, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, _unserialize, arginfo_class_Kelvo_Cluster__unserialize, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, acl, arginfo_class_Kelvo_Cluster_acl, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, addAllowPatterns, arginfo_class_Kelvo_Cluster_addAllowPatterns, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, addIgnorePatterns, arginfo_class_Kelvo_Cluster_addIgnorePatterns, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, append, arginfo_class_Kelvo_Cluster_append, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, bgrewriteaof, arginfo_class_Kelvo_Cluster_bgrewriteaof, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, wait, arginfo_class_Kelvo_Cluster_wait, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, waitaof, arginfo_class_Kelvo_Cluster_waitaof, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, bgsave, arginfo_class_Kelvo_Cluster_bgsave, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, bitcount, arginfo_class_Kelvo_Cluster_bitcount, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, bitop, arginfo_class_Kelvo_Cluster_bitop, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, bitpos, arginfo_class_Kelvo_Cluster_bitpos, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, blmove, arginfo_class_Kelvo_Cluster_blmove, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, blmovem, arginfo_class_Kelvo_Cluster_blmovem, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, blmpop, arginfo_class_Kelvo_Cluster_blmpop, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, blpop, arginfo_class_Kelvo_Cluster_blpop, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, brpop, arginfo_class_Kelvo_Cluster_brpop, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, brpoplpush, arginfo_class_Kelvo_Cluster_brpoplpush, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, bzmpop, arginfo_class_Kelvo_Cluster_bzmpop, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, bzpopmax, arginfo_class_Kelvo_Cluster_bzpopmax, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, bzpopmin, arginfo_class_Kelvo_Cluster_bzpopmin, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, clearLastError, arginfo_class_Kelvo_Cluster_clearLastError, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, clearTransferredBytes, arginfo_class_Kelvo_Cluster_clearTransferredBytes, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, client, arginfo_class_Kelvo_Cluster_client, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, close, arginfo_class_Kelvo_Cluster_close, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, cluster, arginfo_class_Kelvo_Cluster_cluster, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, clusterscan, arginfo_class_Kelvo_Cluster_clusterscan, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, config, arginfo_class_Kelvo_Cluster_config, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, command, arginfo_class_Kelvo_Cluster_command, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, copy, arginfo_class_Kelvo_Cluster_copy, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, dbsize, arginfo_class_Kelvo_Cluster_dbsize, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, decr, arginfo_class_Kelvo_Cluster_decr, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, decrby, arginfo_class_Kelvo_Cluster_decrby, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, del, arginfo_class_Kelvo_Cluster_del, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, delex, arginfo_class_Kelvo_Cluster_delex, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, delifeq, arginfo_class_Kelvo_Cluster_delifeq, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, discard, arginfo_class_Kelvo_Cluster_discard, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, dispatchEvents, arginfo_class_Kelvo_Cluster_dispatchEvents, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, digest, arginfo_class_Kelvo_Cluster_digest, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, dump, arginfo_class_Kelvo_Cluster_dump, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, echo, arginfo_class_Kelvo_Cluster_echo, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, endpointId, arginfo_class_Kelvo_Cluster_endpointId, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, eval, arginfo_class_Kelvo_Cluster_eval, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, eval_ro, arginfo_class_Kelvo_Cluster_eval_ro, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, evalsha, arginfo_class_Kelvo_Cluster_evalsha, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, evalsha_ro, arginfo_class_Kelvo_Cluster_evalsha_ro, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, exec, arginfo_class_Kelvo_Cluster_exec, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, exists, arginfo_class_Kelvo_Cluster_exists, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, expire, arginfo_class_Kelvo_Cluster_expire, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, expireat, arginfo_class_Kelvo_Cluster_expireat, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, expiretime, arginfo_class_Kelvo_Cluster_expiretime, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, flushMemory, arginfo_class_Kelvo_Cluster_flushMemory, ZEND_ACC_PUBLIC|ZEND_ACC_STATIC)
	ZEND_ME(Kelvo_Cluster, flushall, arginfo_class_Kelvo_Cluster_flushall, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, flushdb, arginfo_class_Kelvo_Cluster_flushdb, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, flushSlotCache, arginfo_class_Kelvo_Cluster_flushSlotCache, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, geoadd, arginfo_class_Kelvo_Cluster_geoadd, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, geodist, arginfo_class_Kelvo_Cluster_geodist, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, geohash, arginfo_class_Kelvo_Cluster_geohash, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, geopos, arginfo_class_Kelvo_Cluster_geopos, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, georadius, arginfo_class_Kelvo_Cluster_georadius, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, georadius_ro, arginfo_class_Kelvo_Cluster_georadius_ro, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, georadiusbymember, arginfo_class_Kelvo_Cluster_georadiusbymember, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, georadiusbymember_ro, arginfo_class_Kelvo_Cluster_georadiusbymember_ro, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, geosearch, arginfo_class_Kelvo_Cluster_geosearch, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, geosearchstore, arginfo_class_Kelvo_Cluster_geosearchstore, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, gcra, arginfo_class_Kelvo_Cluster_gcra, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, get, arginfo_class_Kelvo_Cluster_get, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, getWithMeta, arginfo_class_Kelvo_Cluster_getWithMeta, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, getbit, arginfo_class_Kelvo_Cluster_getbit, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, getex, arginfo_class_Kelvo_Cluster_getex, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, getdel, arginfo_class_Kelvo_Cluster_getdel, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, getDbNum, arginfo_class_Kelvo_Cluster_getDbNum, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, getLastError, arginfo_class_Kelvo_Cluster_getLastError, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, getMode, arginfo_class_Kelvo_Cluster_getMode, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, getOption, arginfo_class_Kelvo_Cluster_getOption, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, getTransferredBytes, arginfo_class_Kelvo_Cluster_getTransferredBytes, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, getrange, arginfo_class_Kelvo_Cluster_getrange, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, getset, arginfo_class_Kelvo_Cluster_getset, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hdel, arginfo_class_Kelvo_Cluster_hdel, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hexists, arginfo_class_Kelvo_Cluster_hexists, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hexpire, arginfo_class_Kelvo_Cluster_hexpire, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hpexpire, arginfo_class_Kelvo_Cluster_hpexpire, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hexpireat, arginfo_class_Kelvo_Cluster_hexpireat, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hpexpireat, arginfo_class_Kelvo_Cluster_hpexpireat, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, httl, arginfo_class_Kelvo_Cluster_httl, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hpttl, arginfo_class_Kelvo_Cluster_hpttl, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hexpiretime, arginfo_class_Kelvo_Cluster_hexpiretime, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hpexpiretime, arginfo_class_Kelvo_Cluster_hpexpiretime, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hpersist, arginfo_class_Kelvo_Cluster_hpersist, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hget, arginfo_class_Kelvo_Cluster_hget, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hgetall, arginfo_class_Kelvo_Cluster_hgetall, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hgetWithMeta, arginfo_class_Kelvo_Cluster_hgetWithMeta, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hincrby, arginfo_class_Kelvo_Cluster_hincrby, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hincrbyfloat, arginfo_class_Kelvo_Cluster_hincrbyfloat, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hkeys, arginfo_class_Kelvo_Cluster_hkeys, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hlen, arginfo_class_Kelvo_Cluster_hlen, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hmget, arginfo_class_Kelvo_Cluster_hmget, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hgetdel, arginfo_class_Kelvo_Cluster_hgetdel, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hmset, arginfo_class_Kelvo_Cluster_hmset, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hrandfield, arginfo_class_Kelvo_Cluster_hrandfield, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hscan, arginfo_class_Kelvo_Cluster_hscan, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hset, arginfo_class_Kelvo_Cluster_hset, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hsetex, arginfo_class_Kelvo_Cluster_hsetex, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hsetnx, arginfo_class_Kelvo_Cluster_hsetnx, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hstrlen, arginfo_class_Kelvo_Cluster_hstrlen, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hgetex, arginfo_class_Kelvo_Cluster_hgetex, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, hvals, arginfo_class_Kelvo_Cluster_hvals, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, incr, arginfo_class_Kelvo_Cluster_incr, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, incrby, arginfo_class_Kelvo_Cluster_incrby, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, incrbyfloat, arginfo_class_Kelvo_Cluster_incrbyfloat, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, increx, arginfo_class_Kelvo_Cluster_increx, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, info, arginfo_class_Kelvo_Cluster_info, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, invalidateSlotCaches, arginfo_class_Kelvo_Cluster_invalidateSlotCaches, ZEND_ACC_PUBLIC|ZEND_ACC_STATIC)
	ZEND_ME(Kelvo_Cluster, keys, arginfo_class_Kelvo_Cluster_keys, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, lastMemoryFlush, arginfo_class_Kelvo_Cluster_lastMemoryFlush, ZEND_ACC_PUBLIC|ZEND_ACC_STATIC)
	ZEND_ME(Kelvo_Cluster, lastsave, arginfo_class_Kelvo_Cluster_lastsave, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, lcs, arginfo_class_Kelvo_Cluster_lcs, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, lindex, arginfo_class_Kelvo_Cluster_lindex, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, linsert, arginfo_class_Kelvo_Cluster_linsert, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, listen, arginfo_class_Kelvo_Cluster_listen, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, llen, arginfo_class_Kelvo_Cluster_llen, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, lmove, arginfo_class_Kelvo_Cluster_lmove, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, lmovem, arginfo_class_Kelvo_Cluster_lmovem, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, lmpop, arginfo_class_Kelvo_Cluster_lmpop, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, lpop, arginfo_class_Kelvo_Cluster_lpop, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, lpos, arginfo_class_Kelvo_Cluster_lpos, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, lpush, arginfo_class_Kelvo_Cluster_lpush, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, lpushx, arginfo_class_Kelvo_Cluster_lpushx, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, lrange, arginfo_class_Kelvo_Cluster_lrange, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, lrem, arginfo_class_Kelvo_Cluster_lrem, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, lset, arginfo_class_Kelvo_Cluster_lset, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, ltrim, arginfo_class_Kelvo_Cluster_ltrim, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, maxMemory, arginfo_class_Kelvo_Cluster_maxMemory, ZEND_ACC_PUBLIC|ZEND_ACC_STATIC)
	ZEND_ME(Kelvo_Cluster, mget, arginfo_class_Kelvo_Cluster_mget, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, mset, arginfo_class_Kelvo_Cluster_mset, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, msetnx, arginfo_class_Kelvo_Cluster_msetnx, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, multi, arginfo_class_Kelvo_Cluster_multi, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, move, arginfo_class_Kelvo_Cluster_move, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, object, arginfo_class_Kelvo_Cluster_object, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, onFlushed, arginfo_class_Kelvo_Cluster_onFlushed, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, onInvalidated, arginfo_class_Kelvo_Cluster_onInvalidated, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, persist, arginfo_class_Kelvo_Cluster_persist, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, pexpire, arginfo_class_Kelvo_Cluster_pexpire, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, pexpireat, arginfo_class_Kelvo_Cluster_pexpireat, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, pexpiretime, arginfo_class_Kelvo_Cluster_pexpiretime, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, pfadd, arginfo_class_Kelvo_Cluster_pfadd, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, pfcount, arginfo_class_Kelvo_Cluster_pfcount, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, pfmerge, arginfo_class_Kelvo_Cluster_pfmerge, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, ping, arginfo_class_Kelvo_Cluster_ping, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, psetex, arginfo_class_Kelvo_Cluster_psetex, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, psubscribe, arginfo_class_Kelvo_Cluster_psubscribe, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, pttl, arginfo_class_Kelvo_Cluster_pttl, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, publish, arginfo_class_Kelvo_Cluster_publish, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, pubsub, arginfo_class_Kelvo_Cluster_pubsub, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, punsubscribe, arginfo_class_Kelvo_Cluster_punsubscribe, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, randomkey, arginfo_class_Kelvo_Cluster_randomkey, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, rawCommand, arginfo_class_Kelvo_Cluster_rawCommand, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, rename, arginfo_class_Kelvo_Cluster_rename, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, renamenx, arginfo_class_Kelvo_Cluster_renamenx, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, restore, arginfo_class_Kelvo_Cluster_restore, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, role, arginfo_class_Kelvo_Cluster_role, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, rpop, arginfo_class_Kelvo_Cluster_rpop, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, rpoplpush, arginfo_class_Kelvo_Cluster_rpoplpush, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, rpush, arginfo_class_Kelvo_Cluster_rpush, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, rpushx, arginfo_class_Kelvo_Cluster_rpushx, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sadd, arginfo_class_Kelvo_Cluster_sadd, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, save, arginfo_class_Kelvo_Cluster_save, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, scan, arginfo_class_Kelvo_Cluster_scan, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, fullscan, arginfo_class_Kelvo_Cluster_fullscan, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, scard, arginfo_class_Kelvo_Cluster_scard, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, script, arginfo_class_Kelvo_Cluster_script, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sdiff, arginfo_class_Kelvo_Cluster_sdiff, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sdiffcard, arginfo_class_Kelvo_Cluster_sdiffcard, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sdiffstore, arginfo_class_Kelvo_Cluster_sdiffstore, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, select, arginfo_class_Kelvo_Cluster_select, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, set, arginfo_class_Kelvo_Cluster_set, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, setOption, arginfo_class_Kelvo_Cluster_setOption, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, setbit, arginfo_class_Kelvo_Cluster_setbit, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, setex, arginfo_class_Kelvo_Cluster_setex, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, setnx, arginfo_class_Kelvo_Cluster_setnx, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, setrange, arginfo_class_Kelvo_Cluster_setrange, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sinter, arginfo_class_Kelvo_Cluster_sinter, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sintercard, arginfo_class_Kelvo_Cluster_sintercard, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sinterstore, arginfo_class_Kelvo_Cluster_sinterstore, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sismember, arginfo_class_Kelvo_Cluster_sismember, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, slowlog, arginfo_class_Kelvo_Cluster_slowlog, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, smembers, arginfo_class_Kelvo_Cluster_smembers, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, smismember, arginfo_class_Kelvo_Cluster_smismember, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, smove, arginfo_class_Kelvo_Cluster_smove, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sort, arginfo_class_Kelvo_Cluster_sort, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sort_ro, arginfo_class_Kelvo_Cluster_sort_ro, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, spop, arginfo_class_Kelvo_Cluster_spop, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, srandmember, arginfo_class_Kelvo_Cluster_srandmember, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, srem, arginfo_class_Kelvo_Cluster_srem, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sscan, arginfo_class_Kelvo_Cluster_sscan, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, ssubscribe, arginfo_class_Kelvo_Cluster_ssubscribe, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, stats, arginfo_class_Kelvo_Cluster_stats, ZEND_ACC_PUBLIC|ZEND_ACC_STATIC)
	ZEND_ME(Kelvo_Cluster, strlen, arginfo_class_Kelvo_Cluster_strlen, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, subscribe, arginfo_class_Kelvo_Cluster_subscribe, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sunion, arginfo_class_Kelvo_Cluster_sunion, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sunioncard, arginfo_class_Kelvo_Cluster_sunioncard, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sunionstore, arginfo_class_Kelvo_Cluster_sunionstore, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, sunsubscribe, arginfo_class_Kelvo_Cluster_sunsubscribe, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, time, arginfo_class_Kelvo_Cluster_time, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, touch, arginfo_class_Kelvo_Cluster_touch, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, ttl, arginfo_class_Kelvo_Cluster_ttl, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, type, arginfo_class_Kelvo_Cluster_type, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, unlink, arginfo_class_Kelvo_Cluster_unlink, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, unsubscribe, arginfo_class_Kelvo_Cluster_unsubscribe, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, unwatch, arginfo_class_Kelvo_Cluster_unwatch, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, vadd, arginfo_class_Kelvo_Cluster_vadd, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, vcard, arginfo_class_Kelvo_Cluster_vcard, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, vdim, arginfo_class_Kelvo_Cluster_vdim, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, vemb, arginfo_class_Kelvo_Cluster_vemb, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, vgetattr, arginfo_class_Kelvo_Cluster_vgetattr, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, vinfo, arginfo_class_Kelvo_Cluster_vinfo, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, vismember, arginfo_class_Kelvo_Cluster_vismember, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, vlinks, arginfo_class_Kelvo_Cluster_vlinks, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, vrandmember, arginfo_class_Kelvo_Cluster_vrandmember, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, vrange, arginfo_class_Kelvo_Cluster_vrange, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, vrem, arginfo_class_Kelvo_Cluster_vrem, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, vsetattr, arginfo_class_Kelvo_Cluster_vsetattr, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, vsim, arginfo_class_Kelvo_Cluster_vsim, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, watch, arginfo_class_Kelvo_Cluster_watch, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xack, arginfo_class_Kelvo_Cluster_xack, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xnack, arginfo_class_Kelvo_Cluster_xnack, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xackdel, arginfo_class_Kelvo_Cluster_xackdel, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xadd, arginfo_class_Kelvo_Cluster_xadd, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xautoclaim, arginfo_class_Kelvo_Cluster_xautoclaim, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xclaim, arginfo_class_Kelvo_Cluster_xclaim, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xdel, arginfo_class_Kelvo_Cluster_xdel, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xdelex, arginfo_class_Kelvo_Cluster_xdelex, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xgroup, arginfo_class_Kelvo_Cluster_xgroup, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xinfo, arginfo_class_Kelvo_Cluster_xinfo, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xlen, arginfo_class_Kelvo_Cluster_xlen, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xpending, arginfo_class_Kelvo_Cluster_xpending, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xrange, arginfo_class_Kelvo_Cluster_xrange, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xread, arginfo_class_Kelvo_Cluster_xread, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xreadgroup, arginfo_class_Kelvo_Cluster_xreadgroup, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xrevrange, arginfo_class_Kelvo_Cluster_xrevrange, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, xtrim, arginfo_class_Kelvo_Cluster_xtrim, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zadd, arginfo_class_Kelvo_Cluster_zadd, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zcard, arginfo_class_Kelvo_Cluster_zcard, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zcount, arginfo_class_Kelvo_Cluster_zcount, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zdiff, arginfo_class_Kelvo_Cluster_zdiff, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zdiffstore, arginfo_class_Kelvo_Cluster_zdiffstore, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zincrby, arginfo_class_Kelvo_Cluster_zincrby, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zinter, arginfo_class_Kelvo_Cluster_zinter, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zintercard, arginfo_class_Kelvo_Cluster_zintercard, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zinterstore, arginfo_class_Kelvo_Cluster_zinterstore, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zlexcount, arginfo_class_Kelvo_Cluster_zlexcount, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zmpop, arginfo_class_Kelvo_Cluster_zmpop, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zmscore, arginfo_class_Kelvo_Cluster_zmscore, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zpopmax, arginfo_class_Kelvo_Cluster_zpopmax, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zpopmin, arginfo_class_Kelvo_Cluster_zpopmin, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zrandmember, arginfo_class_Kelvo_Cluster_zrandmember, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zrange, arginfo_class_Kelvo_Cluster_zrange, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zrangebylex, arginfo_class_Kelvo_Cluster_zrangebylex, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zrangebyscore, arginfo_class_Kelvo_Cluster_zrangebyscore, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zrangestore, arginfo_class_Kelvo_Cluster_zrangestore, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zrank, arginfo_class_Kelvo_Cluster_zrank, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zrem, arginfo_class_Kelvo_Cluster_zrem, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zremrangebylex, arginfo_class_Kelvo_Cluster_zremrangebylex, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zremrangebyrank, arginfo_class_Kelvo_Cluster_zremrangebyrank, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zremrangebyscore, arginfo_class_Kelvo_Cluster_zremrangebyscore, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zrevrange, arginfo_class_Kelvo_Cluster_zrevrange, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zrevrangebylex, arginfo_class_Kelvo_Cluster_zrevrangebylex, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zrevrangebyscore, arginfo_class_Kelvo_Cluster_zrevrangebyscore, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zrevrank, arginfo_class_Kelvo_Cluster_zrevrank, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zscan, arginfo_class_Kelvo_Cluster_zscan, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zscore, arginfo_class_Kelvo_Cluster_zscore, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zunion, arginfo_class_Kelvo_Cluster_zunion, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster, zunionstore, arginfo_class_Kelvo_Cluster_zunionstore, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};


/* This is the method table for FullscanGenerator: eight public instance methods, ended by
   ZEND_FE_END. */
static const zend_function_entry class_Kelvo_Cluster_FullscanGenerator_methods[] = {
	ZEND_ME(Kelvo_Cluster_FullscanGenerator, current, arginfo_class_Kelvo_Cluster_FullscanGenerator_current, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster_FullscanGenerator, key, arginfo_class_Kelvo_Cluster_FullscanGenerator_key, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster_FullscanGenerator, next, arginfo_class_Kelvo_Cluster_FullscanGenerator_next, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster_FullscanGenerator, valid, arginfo_class_Kelvo_Cluster_FullscanGenerator_valid, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster_FullscanGenerator, rewind, arginfo_class_Kelvo_Cluster_FullscanGenerator_rewind, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster_FullscanGenerator, send, arginfo_class_Kelvo_Cluster_FullscanGenerator_send, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster_FullscanGenerator, throw, arginfo_class_Kelvo_Cluster_FullscanGenerator_throw, ZEND_ACC_PUBLIC)
	ZEND_ME(Kelvo_Cluster_FullscanGenerator, getReturn, arginfo_class_Kelvo_Cluster_FullscanGenerator_getReturn, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

/* Registers Kelvo\Cluster with no parent. It then declares the class constants, one after another,
   and the typed adaptiveCache property, and returns the registered entry for the caller to keep. */
static zend_class_entry *register_class_Kelvo_Cluster(void)
{
	/* ce is a stack template that registration copies. class_entry is the engine's own entry, and
	   every later declaration goes to it. */
	zend_class_entry ce, *class_entry;

	/* Builds the namespaced name Kelvo\Cluster and attaches the method table to the template. */
	INIT_NS_CLASS_ENTRY(ce, "Kelvo", "Cluster", class_Kelvo_Cluster_methods);
	/* NULL means no parent class. */
	class_entry = zend_register_internal_class_ex(&ce, NULL);

	/* Each constant follows the same five steps: fill a long zval, make an interned persistent
	   name, declare the constant public, then release the name. */
	zval const_OPT_DISTRIBUTE_value;
	/* The value comes from KELVO_OPT_DISTRIBUTE, so the PHP constant tracks that C constant. */
	ZVAL_LONG(&const_OPT_DISTRIBUTE_value, KELVO_OPT_DISTRIBUTE);
	/* The trailing 1 makes the string persistent, which class data must be, because it outlives
	   any single request. */
	zend_string *const_OPT_DISTRIBUTE_name = zend_string_init_interned("OPT_DISTRIBUTE", sizeof("OPT_DISTRIBUTE") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_OPT_DISTRIBUTE_name, &const_OPT_DISTRIBUTE_value, ZEND_ACC_PUBLIC, NULL);
	/* Releasing an interned string does not free it, so this step only balances the reference
	   taken at 2114. */
	zend_string_release(const_OPT_DISTRIBUTE_name);

	zval const_DISTRIBUTE_NONE_value;
	/* The DISTRIBUTE_* values run 0 to 4: NONE 0, RANDOM 1, RANDOM_REPLICA 2, REPLICAS 3, ALL 4. */
	ZVAL_LONG(&const_DISTRIBUTE_NONE_value, 0);
	zend_string *const_DISTRIBUTE_NONE_name = zend_string_init_interned("DISTRIBUTE_NONE", sizeof("DISTRIBUTE_NONE") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_DISTRIBUTE_NONE_name, &const_DISTRIBUTE_NONE_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_DISTRIBUTE_NONE_name);

	zval const_DISTRIBUTE_RANDOM_value;
	/* RANDOM is 1. */
	ZVAL_LONG(&const_DISTRIBUTE_RANDOM_value, 1);
	zend_string *const_DISTRIBUTE_RANDOM_name = zend_string_init_interned("DISTRIBUTE_RANDOM", sizeof("DISTRIBUTE_RANDOM") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_DISTRIBUTE_RANDOM_name, &const_DISTRIBUTE_RANDOM_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_DISTRIBUTE_RANDOM_name);

	zval const_DISTRIBUTE_RANDOM_REPLICA_value;
	/* RANDOM_REPLICA is 2. */
	ZVAL_LONG(&const_DISTRIBUTE_RANDOM_REPLICA_value, 2);
	zend_string *const_DISTRIBUTE_RANDOM_REPLICA_name = zend_string_init_interned("DISTRIBUTE_RANDOM_REPLICA", sizeof("DISTRIBUTE_RANDOM_REPLICA") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_DISTRIBUTE_RANDOM_REPLICA_name, &const_DISTRIBUTE_RANDOM_REPLICA_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_DISTRIBUTE_RANDOM_REPLICA_name);

	zval const_DISTRIBUTE_REPLICAS_value;
	/* REPLICAS is 3. */
	ZVAL_LONG(&const_DISTRIBUTE_REPLICAS_value, 3);
	zend_string *const_DISTRIBUTE_REPLICAS_name = zend_string_init_interned("DISTRIBUTE_REPLICAS", sizeof("DISTRIBUTE_REPLICAS") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_DISTRIBUTE_REPLICAS_name, &const_DISTRIBUTE_REPLICAS_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_DISTRIBUTE_REPLICAS_name);

	zval const_DISTRIBUTE_ALL_value;
	/* ALL is 4, the highest of the DISTRIBUTE values. */
	ZVAL_LONG(&const_DISTRIBUTE_ALL_value, 4);
	zend_string *const_DISTRIBUTE_ALL_name = zend_string_init_interned("DISTRIBUTE_ALL", sizeof("DISTRIBUTE_ALL") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_DISTRIBUTE_ALL_name, &const_DISTRIBUTE_ALL_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_DISTRIBUTE_ALL_name);

	zval const_OPT_SLAVE_FAILOVER_value;
	/* OPT_SLAVE_FAILOVER takes KELVO_OPT_REPLICA_FAILOVER, the same value OPT_REPLICA_FAILOVER
	   gets at 2155, so both names select one option. */
	ZVAL_LONG(&const_OPT_SLAVE_FAILOVER_value, KELVO_OPT_REPLICA_FAILOVER);
	zend_string *const_OPT_SLAVE_FAILOVER_name = zend_string_init_interned("OPT_SLAVE_FAILOVER", sizeof("OPT_SLAVE_FAILOVER") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_OPT_SLAVE_FAILOVER_name, &const_OPT_SLAVE_FAILOVER_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_OPT_SLAVE_FAILOVER_name);

	zval const_OPT_REPLICA_FAILOVER_value;
	/* This is the same value as OPT_SLAVE_FAILOVER. */
	ZVAL_LONG(&const_OPT_REPLICA_FAILOVER_value, KELVO_OPT_REPLICA_FAILOVER);
	zend_string *const_OPT_REPLICA_FAILOVER_name = zend_string_init_interned("OPT_REPLICA_FAILOVER", sizeof("OPT_REPLICA_FAILOVER") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_OPT_REPLICA_FAILOVER_name, &const_OPT_REPLICA_FAILOVER_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_OPT_REPLICA_FAILOVER_name);

	zval const_OPT_FAILOVER_value;
	/* Takes KELVO_OPT_FAILOVER, a separate option value. */
	ZVAL_LONG(&const_OPT_FAILOVER_value, KELVO_OPT_FAILOVER);
	zend_string *const_OPT_FAILOVER_name = zend_string_init_interned("OPT_FAILOVER", sizeof("OPT_FAILOVER") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_OPT_FAILOVER_name, &const_OPT_FAILOVER_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_OPT_FAILOVER_name);

	zval const_FAILOVER_NONE_value;
	/* The FAILOVER_* values run 0 to 7 and include one duplicate. */
	ZVAL_LONG(&const_FAILOVER_NONE_value, 0);
	zend_string *const_FAILOVER_NONE_name = zend_string_init_interned("FAILOVER_NONE", sizeof("FAILOVER_NONE") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_FAILOVER_NONE_name, &const_FAILOVER_NONE_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_FAILOVER_NONE_name);

	zval const_FAILOVER_ERROR_value;
	/* FAILOVER_ERROR is 1. */
	ZVAL_LONG(&const_FAILOVER_ERROR_value, 1);
	zend_string *const_FAILOVER_ERROR_name = zend_string_init_interned("FAILOVER_ERROR", sizeof("FAILOVER_ERROR") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_FAILOVER_ERROR_name, &const_FAILOVER_ERROR_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_FAILOVER_ERROR_name);

	zval const_FAILOVER_DISTRIBUTE_value;
	/* FAILOVER_DISTRIBUTE is 2. */
	ZVAL_LONG(&const_FAILOVER_DISTRIBUTE_value, 2);
	zend_string *const_FAILOVER_DISTRIBUTE_name = zend_string_init_interned("FAILOVER_DISTRIBUTE", sizeof("FAILOVER_DISTRIBUTE") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_FAILOVER_DISTRIBUTE_name, &const_FAILOVER_DISTRIBUTE_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_FAILOVER_DISTRIBUTE_name);

	zval const_FAILOVER_DISTRIBUTE_SLAVES_value;
	/* FAILOVER_DISTRIBUTE_SLAVES is 3. */
	ZVAL_LONG(&const_FAILOVER_DISTRIBUTE_SLAVES_value, 3);
	zend_string *const_FAILOVER_DISTRIBUTE_SLAVES_name = zend_string_init_interned("FAILOVER_DISTRIBUTE_SLAVES", sizeof("FAILOVER_DISTRIBUTE_SLAVES") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_FAILOVER_DISTRIBUTE_SLAVES_name, &const_FAILOVER_DISTRIBUTE_SLAVES_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_FAILOVER_DISTRIBUTE_SLAVES_name);

	zval const_FAILOVER_DISTRIBUTE_REPLICAS_value;
	/* Also 3: FAILOVER_DISTRIBUTE_REPLICAS and FAILOVER_DISTRIBUTE_SLAVES are two names for one
	   value, and code comparing them cannot tell them apart. */
	ZVAL_LONG(&const_FAILOVER_DISTRIBUTE_REPLICAS_value, 3);
	zend_string *const_FAILOVER_DISTRIBUTE_REPLICAS_name = zend_string_init_interned("FAILOVER_DISTRIBUTE_REPLICAS", sizeof("FAILOVER_DISTRIBUTE_REPLICAS") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_FAILOVER_DISTRIBUTE_REPLICAS_name, &const_FAILOVER_DISTRIBUTE_REPLICAS_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_FAILOVER_DISTRIBUTE_REPLICAS_name);

	zval const_FAILOVER_RANDOM_REPLICA_value;
	/* FAILOVER_RANDOM_REPLICA is 4. */
	ZVAL_LONG(&const_FAILOVER_RANDOM_REPLICA_value, 4);
	zend_string *const_FAILOVER_RANDOM_REPLICA_name = zend_string_init_interned("FAILOVER_RANDOM_REPLICA", sizeof("FAILOVER_RANDOM_REPLICA") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_FAILOVER_RANDOM_REPLICA_name, &const_FAILOVER_RANDOM_REPLICA_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_FAILOVER_RANDOM_REPLICA_name);

	zval const_FAILOVER_PRIMARY_value;
	/* FAILOVER_PRIMARY is 5. */
	ZVAL_LONG(&const_FAILOVER_PRIMARY_value, 5);
	zend_string *const_FAILOVER_PRIMARY_name = zend_string_init_interned("FAILOVER_PRIMARY", sizeof("FAILOVER_PRIMARY") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_FAILOVER_PRIMARY_name, &const_FAILOVER_PRIMARY_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_FAILOVER_PRIMARY_name);

	zval const_FAILOVER_REPLICAS_value;
	/* FAILOVER_REPLICAS is 6. */
	ZVAL_LONG(&const_FAILOVER_REPLICAS_value, 6);
	zend_string *const_FAILOVER_REPLICAS_name = zend_string_init_interned("FAILOVER_REPLICAS", sizeof("FAILOVER_REPLICAS") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_FAILOVER_REPLICAS_name, &const_FAILOVER_REPLICAS_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_FAILOVER_REPLICAS_name);

	zval const_FAILOVER_ALL_value;
	/* FAILOVER_ALL is 7. */
	ZVAL_LONG(&const_FAILOVER_ALL_value, 7);
	zend_string *const_FAILOVER_ALL_name = zend_string_init_interned("FAILOVER_ALL", sizeof("FAILOVER_ALL") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_FAILOVER_ALL_name, &const_FAILOVER_ALL_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_FAILOVER_ALL_name);

	zval const_OPT_AVAILABILITY_ZONE_value;
	/* Takes KELVO_OPT_AVAILABILITY_ZONE. */
	ZVAL_LONG(&const_OPT_AVAILABILITY_ZONE_value, KELVO_OPT_AVAILABILITY_ZONE);
	zend_string *const_OPT_AVAILABILITY_ZONE_name = zend_string_init_interned("OPT_AVAILABILITY_ZONE", sizeof("OPT_AVAILABILITY_ZONE") - 1, 1);
	zend_declare_class_constant_ex(class_entry, const_OPT_AVAILABILITY_ZONE_name, &const_OPT_AVAILABILITY_ZONE_value, ZEND_ACC_PUBLIC, NULL);
	zend_string_release(const_OPT_AVAILABILITY_ZONE_name);

	/* This class-name string is persistent but not interned. The property type built at 2230 keeps
	   it, so it is not released here, unlike the property name. */
	zend_string *property_adaptiveCache_class_Kelvo_AdaptiveCache = zend_string_init("Kelvo\\AdaptiveCache", sizeof("Kelvo\\AdaptiveCache")-1, 1);
	zval property_adaptiveCache_default_value;
	/* An UNDEF default leaves the typed property uninitialised, so reading it before anything is
	   assigned throws an Error rather than yielding null. */
	ZVAL_UNDEF(&property_adaptiveCache_default_value);
	zend_string *property_adaptiveCache_name = zend_string_init("adaptiveCache", sizeof("adaptiveCache") - 1, 1);
	/* The property is public and typed Kelvo\AdaptiveCache. Its nullable flag is 0, so assigning
	   null fails the type check. */
	zend_declare_typed_property(class_entry, property_adaptiveCache_name, &property_adaptiveCache_default_value, ZEND_ACC_PUBLIC, NULL, (zend_type) ZEND_TYPE_INIT_CLASS(property_adaptiveCache_class_Kelvo_AdaptiveCache, 0, 0));
	/* The declaration keeps its own reference to the name, so the local one is dropped. */
	zend_string_release(property_adaptiveCache_name);

	/* Returns the registered entry, with constants and property already attached. */
	return class_entry;
}

/* The parent is supplied by the caller as class_entry_Generator. The class is declared in
   namespace Kelvo\Cluster, giving Kelvo\Cluster\FullscanGenerator. */
static zend_class_entry *register_class_Kelvo_Cluster_FullscanGenerator(zend_class_entry *class_entry_Generator)
{
	/* As at 2107, ce is a template, and class_entry receives the engine's copy. */
	zend_class_entry ce, *class_entry;

	INIT_NS_CLASS_ENTRY(ce, "Kelvo\\Cluster", "FullscanGenerator", class_Kelvo_Cluster_FullscanGenerator_methods);
	/* Registering with the given parent makes the eight methods in the table override the parent's
	   methods of the same names. */
	class_entry = zend_register_internal_class_ex(&ce, class_entry_Generator);
	/* The final flag is set after registration and stops user code from extending this class. */
	class_entry->ce_flags |= ZEND_ACC_FINAL;

	/* Returns the finished entry to the caller. */
	return class_entry;
}
