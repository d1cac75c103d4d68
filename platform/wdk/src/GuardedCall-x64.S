# The x64 form: one scope over the call, served by the kernel's language handler
# for C scopes. Its filter value 1 is EXCEPTION_EXECUTE_HANDLER; the unwind then
# resumes at .Lexcept with the exception code in eax and rsp as after the prologue.
#
# NTSTATUS KrvGuardedCall(GUARDED_BODY body /* rcx */, PVOID context /* rdx */)
	.text
	.p2align 4
	.globl	KrvGuardedCall
	.def	KrvGuardedCall;	.scl	2;	.type	32;	.endef
	.seh_proc	KrvGuardedCall
KrvGuardedCall:
	subq	$40, %rsp
	.seh_stackalloc	40
	.seh_endprologue
	movq	%rcx, %rax
	movq	%rdx, %rcx
.Lbegin:
	call	*%rax
	nop			# keeps the return address inside the scope
.Lend:
	addq	$40, %rsp
	ret
.Lexcept:
	addq	$40, %rsp
	ret
	.seh_handler	__C_specific_handler, @except
	.seh_handlerdata
	.long	1		# one scope record
	.rva	.Lbegin		# begin
	.rva	.Lend		# end
	.long	1		# filter: EXCEPTION_EXECUTE_HANDLER
	.rva	.Lexcept	# jump target
	.text
	.seh_endproc
