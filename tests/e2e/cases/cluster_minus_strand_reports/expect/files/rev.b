# vexlin -q --input rev.fa --rev --vx rev.vx --blastout rev.b --fastapairs rev.p
# version=1.1.579

Query  >s2rc
Target >s1

 1 + CTCAGGTTAGGTCCTGAATTAGGAGGAATTTGGTATCCTCCGTAAAATGCTTTACTATTTCGCC 64
     ||||||||||||||||||| ||||||||||||||||||||||||||||| ||||||||||||||
100 - CTCAGGTTAGGTCCTGAATAAGGAGGAATTTGGTATCCTCCGTAAAATGGTTTACTATTTCGCC 37

65 + TACATTACGGACATGCTTTTGAATTGCATGAGGAAA 100
     ||||||||||||||| ||||||||||||||||||||
36 - TACATTACGGACATGGTTTTGAATTGCATGAGGAAA 1

Identities 97/100 (97.0%), gaps 0/100 (0.0%), Id 97/100 (97.0%)
