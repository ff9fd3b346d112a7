# Applied to the compiler's assembly output (made with -dp, which names each
# instruction's pattern in a comment) of the files built with the 16-bit
# tuning in cmake/realmode.cmake. Loads of 16-bit and byte values that the
# compiler still writes as 32-bit moves (a constant, a word from memory, a
# register) are written as the 16-bit or byte moves they mean: in a 16-bit
# segment these carry no operand-size prefix and, for a constant, no upper
# half. Only the register's low word (or byte) is defined after such a move,
# so nothing reads the upper half it no longer sets.
s/^(\t)movl\t(\$-?[0-9]+), %e(ax|bx|cx|dx|si|di|bp)(\t# [^\n]*\*movhi_internal\/1)$/\1movw\t\2, %\3\4/
s/^(\t)movl\t([^$][^\n]*), %e(ax|bx|cx|dx|si|di|bp)(\t# [^\n]*\*movhi_internal\/[02])$/\1movw\t\2, %\3\4/
s/^(\t)movzbl\t([^\n]+), %e(ax|bx|cx|dx|si|di|bp)(\t# [^\n]*\*zero_extendqihi2\/0)$/\1movzbw\t\2, %\3\4/
s/^(\t)movl\t(\$-?[0-9]+), %e(a|b|c|d)x(\t# [^\n]*\*movqi_internal\/6)$/\1movb\t\2, %\3l\4/
# A memory operand addressed by BX, SI, DI or BP (or a pair of them) alone is
# written with the 16-bit form of that address, which needs no address-size
# prefix: an address within the segment has the same low 16 bits either way.
# Address arithmetic (LEA) keeps its 32-bit form. A pair with SI or DI as
# the base and BP as the index reads through DS in the 32-bit form and through
# SS in the 16-bit one: the same segment, since inside the driver SS = DS (the
# common entry in frame/entry.S sets them so for every call, driver_entry's
# included).
/^\t(lea[lw]?|rep[a-z]*|movs[bwl]?|stos[bwl]?|lods[bwl]?|cmps[bwl]?|scas[bwl]?)(\t|$)/b
s/\(%e(bx|si|di|bp)\)([^\n]*\t# [0-9]+\t\[c=)/(%\1)\2/
s/\(%e(bx|bp),%e(si|di)\)([^\n]*\t# [0-9]+\t\[c=)/(%\1,%\2)\3/
s/\(%e(si|di),%e(bx|bp)\)([^\n]*\t# [0-9]+\t\[c=)/(%\2,%\1)\3/
