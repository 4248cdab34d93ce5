/*
 * Transactions of Kelvo\Cluster: one MULTI block per node that a command of the transaction
 * reaches, and on the template a flat queue with one entry per call that says where its
 * result comes from. EXEC runs first the nodes that may refuse their whole block (a watch, a
 * block entered after ASKING), so that such a refusal on any node aborts the whole transaction,
 * and puts every node's results back into call order.
 *
 * Template queue entries are all KELVO_MULTI_VALUE: an integer names the one node a command
 * was queued on; an array [command id, [node, ...], [part data, ...] or null] is one call
 * spread over several nodes (a command split per slot, KEYS or SELECT on every node), folded
 * at EXEC as the same call is outside a transaction. Every entry reads only from the nodes it
 * names.
 *
 * Owns nothing past a call: the per-node state lives in the node's mode word and flags.
 */
#ifndef KELVO_CLUSTER_TRANSACTION_H
#define KELVO_CLUSTER_TRANSACTION_H

#include "cluster/cluster.h"

#include <cstddef>

/*
 * The node joins the open transaction: MULTI on its first command. A node that joined and
 * is no longer in MULTI lost its link meanwhile: the whole transaction is aborted. 0, or -1
 * with the failure thrown and the transaction aborted.
 */
int kelvoClusterJoinTransaction(kelvoClusterObject *cobj, zend_long idx);

/*
 * After a MOVED or ASK to a command sent into node `idx`'s block (the server then fails that
 * block at EXEC): a node whose block holds nothing else of the transaction and that holds no
 * watch leaves the transaction (DISCARD; a link that cannot take it goes): true. False when
 * the node cannot leave: the transaction cannot commit on it.
 */
bool kelvoClusterLeaveTransaction(kelvoClusterObject *cobj, zend_long idx);

/* One command queued on node `idx`: its entry on the template. */
void kelvoClusterQueueNode(kelvoClusterObject *cobj, zend_long idx);

/*
 * The node entries queued since `from` (the template queue's count before the call) become
 * one entry folded as command `cmd` folds outside a transaction: DEL and UNLINK sum, MSET is
 * true when every part is, MSETNX maps each part's keys to its result, MGET puts each part's
 * values at their positions, KEYS joins the lists; any other id reads as one result for the
 * whole call (the first failure, else the first part's result). `parts` (taken over; may be
 * undefined) holds per part the MGET positions or the MSETNX keys.
 */
void kelvoClusterQueueGroup(kelvoClusterObject *cobj, size_t from, int32_t cmd, zval *parts);

/*
 * The transaction open when a command's building starts: the building runs PHP code (an
 * argument's __toString, a destructor, a serializer) that may close the cluster, and with it
 * the transaction.
 */
struct kelvoClusterBuildMark {
    uint32_t closes;
    bool inTransaction;
};

inline kelvoClusterBuildMark kelvoClusterMarkBuild(const kelvoClusterObject *cobj)
{
    return {cobj->closes, (cobj->tmpl.mode & kelvoModeMulti) != 0};
}

/*
 * After the building: false, with "Connection closed" (KELVO_ERR_IO) thrown, when the
 * transaction it was built for was closed meanwhile (the command must not go out on its own);
 * false with an exception left pending; else true. Outside a transaction a close leaves nothing
 * behind: the nodes connect again when used.
 */
bool kelvoClusterBuildStands(const kelvoClusterObject *cobj, kelvoClusterBuildMark mark);

/* Whether `idx` is in the open transaction (a node-wide command's MULTI queueing reads it). */
bool kelvoClusterNodeJoined(const kelvoClusterObject *cobj, zend_long idx);

#endif
