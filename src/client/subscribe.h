/*
 * The subscribe family on a readied link: its entry points (kelvoSubscribeCommand and
 * kelvoSubscribeOn, declared with the client's dispatcher in client.h), the roles of its command
 * rows, the loop that runs the callbacks while any subscription remains, and the new
 * connection with every subscription again after a broken loop (OPT_RESTORE_PUBSUB). What the
 * link itself needs (routing, requests and confirmations) is pubsub.h.
 *
 * One process, one request thread: no locks; nothing in the arena.
 */
#ifndef KELVO_SUBSCRIBE_H
#define KELVO_SUBSCRIBE_H

#include "catalog/cmdinfo.h" /* the role slots */
#include "client/object.h"

/* The subscribe family's roles on their command rows: the request builders and the formatter (the loop). */
int kelvoSubscribeRCmd(zend_execute_data *execute_data, zval *return_value, rrc *req, robj *obj);
int kelvoUnsubscribeRCmd(zend_execute_data *execute_data, zval *return_value, rrc *req, robj *obj);
void kelvoSubscribeReply(zval *return_value, kelvoQuerySet *rqs, robj *obj, kelvoReply *reply);

#endif
